// The page around the intro: its dialog boxes, the stage the show is drawn on (a window-sized
// canvas or the browser's full screen), the keys, the sound device on Web Audio and the end
// of the show. The program reaches all of it through the web backend of its platform layer
// (platform/web/*.cpp), which calls the functions of `qvPage` below.
//
// Why it is shaped so:
// - Browsers let a page make sound or go full screen only right after a user gesture. The
//   start question is that gesture: the answer (a click or a key) creates the audio context,
//   and the program asks for full screen while the browser still counts the gesture.
// - The program runs on the page's only thread. It waits for an answer and for the next
//   animation frame without blocking the page (the build suspends it, Asyncify), and the
//   music is mixed ahead of the audio clock from a timer on the same thread.
// - `window.qv` tells anyone watching (a test, a benchmark, a curious user in the console)
//   what the page is doing.
'use strict';

(function () {
  const testMode = new URLSearchParams(location.search).has('test');

  // ---- What the page tells its watchers ----
  const recorded = [];  // with ?test: every block handed to the sound device, in mixing order
  let recordedBytes = 0;
  const qv = (window.qv = {
    state: 'loading',
    exitCode: null,
    frames: 0,
    answeredAt: null,
    firstFrameAt: null,
    mixMs: 0,
    mixedBlocks: 0,
    audio: 'none',  // 'worklet', 'script-processor' or 'none' once the sound device is chosen
    lateFrames: 0,  // frames played before they were rewritten, or rewritten before they were played
    show() {
      const m = window.Module;
      if (!m || !m._qvShowOrder) return {order: -1, row: -1, seconds: 0};
      return {order: m._qvShowOrder(), row: m._qvShowRow(), seconds: m._qvShowSeconds()};
    },
    soundBytes() {
      return recordedBytes;
    },
    soundBase64(first, count) {
      const bytes = new Uint8Array(Math.max(0, Math.min(count, recordedBytes - first)));
      let at = 0, skip = first;
      for (const block of recorded) {
        const b = new Uint8Array(block.buffer, block.byteOffset, block.byteLength);
        if (skip >= b.length) {
          skip -= b.length;
          continue;
        }
        const part = b.subarray(skip, Math.min(b.length, skip + bytes.length - at));
        bytes.set(part, at);
        at += part.length;
        skip = 0;
        if (at === bytes.length) break;
      }
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    },
  });

  function record(samples) {
    if (!testMode) return;
    recorded.push(samples.slice());
    recordedBytes += samples.byteLength;
  }

  const byId = (id) => document.getElementById(id);

  // ---- Dialog boxes ----
  // One box at a time, as on the desktop. Return answers with the focused button (Yes or OK
  // unless Tab moved the focus), Escape with the last (No, OK); Y and N answer a question.
  const ANSWER_OK = 1, ANSWER_YES = 6, ANSWER_NO = 7;
  const MESSAGE_YES_NO = 0x04;
  let box = null;  // {answer(value), question}

  function ask(text, caption, style) {
    const question = (style & 0x0f) === MESSAGE_YES_NO;
    const dialog = byId('question');
    byId('question-caption').textContent = caption;
    byId('question-text').textContent = text;
    byId('yes').textContent = question ? 'Yes' : 'OK';
    byId('no').style.display = question ? '' : 'none';
    dialog.className = (style & 0xf0) === 0x10 ? 'box error' : 'box';
    dialog.style.display = '';
    if (question) qv.state = 'question';
    byId('yes').focus();
    return new Promise((resolve) => {
      box = {
        question,
        answer(value) {
          box = null;
          dialog.style.display = 'none';
          if (qv.answeredAt === null) qv.answeredAt = performance.now();
          // The gesture the browser waits for before it lets the page make sound.
          prepareAudio();
          qv.state = 'running';
          resolve(value);
        },
      };
    });
  }

  byId('yes').addEventListener('click', () => box && box.answer(box.question ? ANSWER_YES : ANSWER_OK));
  byId('no').addEventListener('click', () => box && box.answer(ANSWER_NO));

  function boxKey(event) {
    const yes = box.question ? ANSWER_YES : ANSWER_OK;
    const no = box.question ? ANSWER_NO : ANSWER_OK;
    // Return takes the button that has the focus (Yes unless Tab moved it), as a desktop box does.
    const answers = {Enter: document.activeElement === byId('no') ? no : yes, Escape: no};
    if (box.question) Object.assign(answers, {y: yes, Y: yes, n: no, N: no});
    if (event.key in answers) {
      event.preventDefault();
      box.answer(answers[event.key]);
    }
  }

  // ---- Keys and the display's events ----
  const EVENT_KEY_DOWN = 1, EVENT_KEY_UP = 2, EVENT_CLOSE = 3, EVENT_MINIMISED = 4, EVENT_RESTORED = 5;
  const KEY_ESCAPE = 27;
  const events = [];
  // Keys whose browser meaning (help, find, scrolling, leaving full screen) the show takes over.
  const showKeys = new Set([8, 9, 13, 27, 32, 37, 38, 39, 40, 112, 113, 114, 115]);
  let display = null;  // {fullscreen, leaving} while the program has a display open

  function keyEvent(kind, event) {
    if (box) {
      if (kind === EVENT_KEY_DOWN) boxKey(event);
      return;
    }
    if (!display) return;
    // Keys held with Alt belong to the browser and the system, as on the desktop.
    if (event.altKey) return;
    const key = event.keyCode | 0;
    if (showKeys.has(key)) event.preventDefault();
    events.push(kind * 65536 + (key & 0xffff));
  }
  window.addEventListener('keydown', (e) => keyEvent(EVENT_KEY_DOWN, e));
  window.addEventListener('keyup', (e) => keyEvent(EVENT_KEY_UP, e));

  document.addEventListener('visibilitychange', () => {
    if (display) events.push((document.hidden ? EVENT_MINIMISED : EVENT_RESTORED) * 65536);
  });

  // The browser leaves full screen by itself on Escape (and does not pass that Escape on):
  // for the show that is the Escape that ends it.
  document.addEventListener('fullscreenchange', () => {
    if (!display || !display.fullscreen || document.fullscreenElement) return;
    if (display.leaving) return;
    events.push(EVENT_KEY_DOWN * 65536 + KEY_ESCAPE, EVENT_KEY_UP * 65536 + KEY_ESCAPE);
  });

  window.addEventListener('pagehide', () => {
    if (display) events.push(EVENT_CLOSE * 65536);
  });

  // ---- The stage ----
  function screenSize() {
    const ratio = window.devicePixelRatio || 1;
    return [Math.round(screen.width * ratio), Math.round(screen.height * ratio)];
  }

  // A new canvas for each display: a WebGL context lives as long as its canvas, and a new
  // display must start from GL's defaults, as a new window does on the desktop.
  function openDisplay(width, height, fullscreen) {
    const old = byId('canvas');
    const canvas = document.createElement('canvas');
    canvas.id = 'canvas';
    canvas.width = width;
    canvas.height = height;
    canvas.className = fullscreen ? 'fullscreen' : 'window';
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    old.replaceWith(canvas);
    display = {fullscreen, leaving: false};
    const stage = byId('stage');
    if (fullscreen && document.fullscreenElement !== stage && stage.requestFullscreen) {
      // Refused without a recent gesture; the show then fills the page instead.
      stage.requestFullscreen({navigationUI: 'hide'}).catch(() => {});
    }
    return true;
  }

  function closeDisplay() {
    if (!display) return;
    if (display.fullscreen && document.fullscreenElement) {
      display.leaving = true;
      document.exitFullscreen().catch(() => {});
    }
    display = null;
    events.length = 0;
  }

  function nextFrame() {
    qv.frames++;
    if (qv.firstFrameAt === null && qv.answeredAt !== null) qv.firstFrameAt = performance.now();
    return new Promise((resolve) => requestAnimationFrame(() => resolve()));
  }

  // ---- The sound device ----
  // A copy of the program's ring plays in the audio thread (an AudioWorklet; a script
  // processor on the main thread where the browser has no worklet, such as a page served
  // over plain http from another host).
  let audio = null;  // {ctx, ready}
  // {rate, played: frames played so far, clockStart: the context frame the loop started at,
  //  heard: the last position given, node, send(message, transfer), pending, ring (script
  //  processor only)}
  let device = null;

  // Escape is no gesture to a browser: answered with Escape, the question leaves the sound
  // waiting for the next click or key, and the page says so. The show waits for the sound
  // meanwhile, as it waits for any device's first frame.
  function soundNote() {
    const running = !audio || !audio.ctx || audio.ctx.state === 'running' || !device;
    byId('sound-note').style.display = running ? 'none' : '';
  }
  for (const gesture of ['pointerdown', 'keydown'])
    window.addEventListener(gesture, () => {
      if (audio && audio.ctx && audio.ctx.state === 'suspended') audio.ctx.resume().then(soundNote, () => {});
    }, true);

  function prepareAudio() {
    if (audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      audio = {ctx: null};
      return;
    }
    const ctx = new Context({sampleRate: 44100, latencyHint: 'interactive'});
    ctx.resume().catch(() => {});
    ctx.addEventListener('statechange', soundNote);
    const ready = ctx.audioWorklet
      ? ctx.audioWorklet.addModule('audio.js').then(
          () => 'worklet',
          (e) => {
            console.warn('no audio worklet (' + e + '); the sound is mixed through a script processor');
            return 'script-processor';
          })
      : Promise.resolve('script-processor');
    audio = {ctx, ready};
  }

  // The device opens at once, while the worklet's module may still be loading: what the
  // program sends waits in `pending` until the node exists, so the first frame of the show
  // never waits for the sound (the position stays 0, nothing heard, until it plays).
  function waveOpen(rate, channels) {
    if (!audio || !audio.ctx || channels !== 2) return false;
    const ctx = audio.ctx;
    if (ctx.sampleRate !== rate) {
      console.warn('the browser plays at ' + ctx.sampleRate + ' Hz, not ' + rate + ' Hz: the show runs silent');
      return false;
    }
    const owner = (device = {rate, played: null, clockStart: null, heard: 0, ring: null, node: null, pending: []});
    owner.send = (message, transfer) => owner.pending.push([message, transfer]);
    audio.ready.then((kind) => {
      if (device !== owner) return;  // closed meanwhile
      connect(owner, ctx, kind);
      qv.audio = kind;
      for (const [message, transfer] of owner.pending) owner.send(message, transfer);
      owner.pending = null;
    });
    soundNote();
    return true;
  }

  function connect(owner, ctx, kind) {
    if (kind === 'worklet') {
      const node = new AudioWorkletNode(ctx, 'quorvex-ring', {numberOfInputs: 0, outputChannelCount: [2]});
      node.port.onmessage = (e) => {
        if (e.data.type === 'played') {
          owner.played = e.data.frames;
          if (owner.clockStart === null) owner.clockStart = e.data.end - e.data.frames;
        }
        else if (e.data.type === 'late') qv.lateFrames = e.data.frames;
      };
      node.connect(ctx.destination);
      owner.node = node;
      owner.send = (message, transfer) => node.port.postMessage(message, transfer);
      return;
    }
    // The same ring, played by the main thread in 4096-frame buffers.
    const node = ctx.createScriptProcessor(4096, 0, 2);
    let cursor = 0, played = 0, written = 0;
    node.onaudioprocess = (e) => {
      const left = e.outputBuffer.getChannelData(0), right = e.outputBuffer.getChannelData(1);
      const ring = owner.ring;
      if (!ring) return left.fill(0), right.fill(0);
      const frames = ring.length / 2;
      if (owner.clockStart === null) owner.clockStart = Math.round(e.playbackTime * owner.rate);
      for (let i = 0; i < left.length; ++i) {
        left[i] = ring[2 * cursor] / 32768;
        right[i] = ring[2 * cursor + 1] / 32768;
        if (++cursor === frames) cursor = 0;
      }
      const stale = Math.min(left.length, played + left.length - written);
      if (stale > 0) qv.lateFrames += stale;
      played += left.length;
      owner.played = played;
    };
    node.connect(ctx.destination);
    owner.node = node;
    owner.send = (message) => {
      if (message.type === 'start') {
        owner.ring = message.ring;
        cursor = played = qv.lateFrames = 0;
        written = message.ring.length / 2;
      } else if (message.type === 'write' && owner.ring) {
        const frames = message.data.length / 2;
        const unplayed = written + frames - owner.ring.length / 2 - played;
        if (unplayed > 0) qv.lateFrames += Math.min(unplayed, frames);
        owner.ring.set(message.data, message.frame * 2);
        written += frames;
      } else if (message.type === 'stop') {
        owner.ring = null;
      }
    };
  }

  function waveStart(samples) {
    if (!device) return false;
    const ring = samples.slice();
    record(ring);
    device.played = device.clockStart = null;
    device.heard = 0;
    device.send({type: 'start', ring});
    return true;
  }

  function waveWritten(frame, samples) {
    if (!device) return;
    const copy = samples.slice();
    record(copy);
    qv.mixedBlocks++;
    device.send({type: 'write', frame, data: copy}, [copy.buffer]);
  }

  // Frames heard since the loop started: the audio clock since the frame the loop started at,
  // less the latency the browser reports between its clock and the listener. Never more than
  // the audio thread says it has played (a block counted as heard too soon would be rewritten
  // before it was played), and never less than the last answer: the reported latency moves
  // by milliseconds as the sound server works, and a position that went back would read as
  // a whole lap of the ring played.
  function wavePosition() {
    if (!device) return -1;
    if (device.played === null) return 0;  // not a frame played yet
    const ctx = audio.ctx;
    const now = ctx.currentTime * device.rate;
    const latency = ((ctx.baseLatency || 0) + (ctx.outputLatency || 0)) * device.rate;
    const heard = Math.min(Math.floor(now - device.clockStart - latency), device.played);
    if (heard > device.heard) device.heard = heard;
    return device.heard;
  }

  function waveReset() {
    if (device) device.send({type: 'stop'});
  }

  function waveClose() {
    if (!device) return;
    waveReset();
    if (device.node) device.node.disconnect();
    device = null;
    soundNote();
  }

  // ---- The end ----
  // Called as the program shuts down, and again by the runtime once main has returned.
  function ended(exitCode) {
    if (exitCode === null && window.Module && Module._qvExitCode) exitCode = Module._qvExitCode();
    closeDisplay();
    waveClose();
    qv.state = 'ended';
    qv.exitCode = exitCode;
    byId('ended').style.display = '';
    byId('again').focus();
  }
  byId('again').addEventListener('click', () => location.reload());

  function failed(text) {
    qv.state = 'failed';
    const panel = byId('ended');
    panel.querySelector('p').textContent = text;
    panel.style.display = '';
  }

  // What the program's backend calls (platform/web/*.cpp), and nothing else.
  window.qvPage = {
    ask, screenSize, openDisplay, closeDisplay, nextFrame, waveOpen, waveStart, waveWritten,
    wavePosition, waveReset, waveClose, ended,
    nextEvent() {
      return events.length ? events.shift() : 0;
    },
  };

  // ---- Loading ----
  window.Module = {
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onExit: (code) => ended(code),
    onAbort: (what) => failed('The intro stopped: ' + what),
  };
  if (typeof WebAssembly !== 'object') failed('This browser cannot run WebAssembly.');
})();
