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
  const EVENT_KEY_DOWN = 1, EVENT_KEY_UP = 2, EVENT_CLOSE = 3, EVENT_MINIMISED = 4, EVENT_RESTORED = 5,
    EVENT_RESIZED = 6;
  const KEY_ESCAPE = 27, KEY_SPACE = 32, KEY_F1 = 112;
  const events = [];
  // Keys whose browser meaning (help, find, scrolling, leaving full screen) the show takes over.
  const showKeys = new Set([8, 9, 13, 27, 32, 37, 38, 39, 40, 112, 113, 114, 115]);
  // While the program has a display open: {canvas, fullscreen, leaving, settling, pending,
  // device} (see the stage below).
  let display = null;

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

  // A key pressed and let go at once, for what a touch screen does in place of the keyboard.
  function pressKey(key) {
    if (display) events.push(EVENT_KEY_DOWN * 65536 + key, EVENT_KEY_UP * 65536 + key);
  }

  document.addEventListener('visibilitychange', () => {
    if (display) events.push((document.hidden ? EVENT_MINIMISED : EVENT_RESTORED) * 65536);
  });

  const fullscreenElement = () => document.fullscreenElement || document.webkitFullscreenElement || null;

  // The browser leaves full screen by itself on Escape (and does not pass that Escape on), and
  // a phone on its back gesture: for the show that is the Escape that ends it.
  function fullscreenChanged() {
    if (!display || !display.fullscreen || fullscreenElement()) return;
    if (display.leaving || display.settling) return;
    pressKey(KEY_ESCAPE);
  }
  document.addEventListener('fullscreenchange', fullscreenChanged);
  document.addEventListener('webkitfullscreenchange', fullscreenChanged);

  window.addEventListener('pagehide', () => {
    if (display) events.push(EVENT_CLOSE * 65536);
  });

  // ---- The stage ----
  // The canvas is drawn in device pixels at the size it is shown, so the show is sharp on any
  // screen and at any zoom: its CSS size times devicePixelRatio, as the browser measures it
  // (a ResizeObserver's device-pixel box, where the browser has one). A window is 640 x 480
  // CSS pixels where the page has room for it and scaled down, its aspect kept, where it has
  // not (a phone); full screen is the whole screen, or the whole page where the browser has no
  // full screen for a canvas (Safari on iPhone) or refuses it. When the size changes (the
  // phone turned, the window resized, the page zoomed) the page tells the program, and the
  // canvas takes its new size only when the program takes that event: the program draws its
  // next frame at the new size, and no frame is drawn at a size the canvas does not have.
  function screenSize() {
    const ratio = window.devicePixelRatio || 1;
    return [Math.round(screen.width * ratio), Math.round(screen.height * ratio)];
  }

  const WINDOW_WIDTH = 640, WINDOW_HEIGHT = 480;

  // The window's CSS size on the stage: at most 640 x 480, and never past the stage's edges.
  function fitWindow() {
    if (!display || display.fullscreen) return;
    const room = byId('stage').getBoundingClientRect();
    const scale = Math.min(1, room.width / WINDOW_WIDTH, room.height / WINDOW_HEIGHT);
    display.canvas.style.width = WINDOW_WIDTH * scale + 'px';
    display.canvas.style.height = WINDOW_HEIGHT * scale + 'px';
  }

  // The canvas's size in device pixels as it is laid out now: its CSS size times the ratio,
  // or the browser's own count of the device pixels it covers where that is at hand and agrees
  // (it knows how the edges fall on the pixel grid; a browser emulating a device's pixel ratio
  // counts CSS pixels there).
  function measured(canvas, device) {
    const ratio = window.devicePixelRatio || 1;
    const r = canvas.getBoundingClientRect();
    const size = [Math.max(1, Math.round(r.width * ratio)), Math.max(1, Math.round(r.height * ratio))];
    if (device && Math.abs(device[0] - size[0]) <= 2 && Math.abs(device[1] - size[1]) <= 2) return device;
    return size;
  }

  // The size the canvas is shown at changed: the program hears of it once, however many
  // changes come before it looks.
  function shownAt(size) {
    if (!display) return;
    const canvas = display.canvas;
    const now = display.pending || [canvas.width, canvas.height];
    if (size[0] === now[0] && size[1] === now[1]) return;
    if (!display.pending) events.push(EVENT_RESIZED * 65536);
    display.pending = size;
  }

  const observer = window.ResizeObserver ? new ResizeObserver((entries) => {
    const entry = entries[entries.length - 1];
    if (!display || entry.target !== display.canvas) return;
    // While the browser goes full screen the canvas passes through the page's size: only the
    // size it ends at counts.
    if (display.settling) return;
    const device = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    display.device = device ? [device.inlineSize, device.blockSize] : null;
    shownAt(measured(display.canvas, display.device));
  }) : null;

  function observe(canvas) {
    if (!observer) return;
    try {
      observer.observe(canvas, {box: 'device-pixel-content-box'});
    } catch (e) {
      observer.observe(canvas);  // a browser without the device-pixel box: CSS size x ratio
    }
  }

  // The window follows the page's size. A zoom changes the ratio and perhaps no CSS size, which
  // a browser without the device-pixel box does not observe: the size is measured here too.
  function relayout() {
    fitWindow();
    if (display && !display.settling) shownAt(measured(display.canvas, display.device));
  }
  window.addEventListener('resize', relayout);
  window.addEventListener('orientationchange', relayout);

  // A new canvas for each display: a WebGL context lives as long as its canvas, and a new
  // display must start from GL's defaults, as a new window does on the desktop.
  function openDisplay(width, height, fullscreen) {
    const old = byId('canvas');
    const canvas = document.createElement('canvas');
    canvas.id = 'canvas';
    canvas.className = fullscreen ? 'fullscreen' : 'window';
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    old.replaceWith(canvas);
    if (observer) observer.disconnect();
    const owner = (display = {canvas, fullscreen, leaving: false, settling: false, pending: null, device: null});
    fitWindow();
    const stage = byId('stage');
    const request = stage.requestFullscreen || stage.webkitRequestFullscreen;
    const asking = fullscreen && request && fullscreenElement() !== stage;
    // Full screen starts at the screen's size, which the browser's full screen will have; where
    // there is none to ask for, the show fills the page at once.
    [canvas.width, canvas.height] = asking ? [width, height] : measured(canvas);
    if (asking) {
      // Refused without a recent gesture; the show then fills the page instead. Granted, the
      // browser may still be resizing its window to the screen: observed afresh, the canvas
      // reports the size it has at the next layout, and any change after.
      const settled = () => {
        if (display !== owner) return;
        owner.settling = false;
        if (!observer) return shownAt(measured(canvas));
        observer.unobserve(canvas);
        observe(canvas);
      };
      const asked = request.call(stage, {navigationUI: 'hide'});
      if (asked && asked.then) {
        owner.settling = true;
        asked.then(settled, settled);
      }
    }
    observe(canvas);
    showClose();
    return true;
  }

  function closeDisplay() {
    if (!display) return;
    if (observer) observer.disconnect();
    if (display.fullscreen && fullscreenElement()) {
      display.leaving = true;
      const exit = document.exitFullscreen || document.webkitExitFullscreen;
      const left = exit.call(document);
      if (left && left.catch) left.catch(() => {});
    }
    display = null;
    events.length = 0;
    showClose();
  }

  // The canvas's size in device pixels, as the program draws it.
  function displaySize() {
    return display ? [display.canvas.width, display.canvas.height] : [0, 0];
  }

  // The program takes its events here; a size change takes effect on the canvas now.
  function nextEvent() {
    const event = events.length ? events.shift() : 0;
    if (event === EVENT_RESIZED * 65536 && display && display.pending) {
      [display.canvas.width, display.canvas.height] = display.pending;
      display.pending = null;
    }
    return event;
  }

  // ---- Touch ----
  // What a finger on the stage does in place of the keys:
  // - a tap shows or hides the read-out (F1),
  // - a double tap switches between full screen and the window (Space),
  // - a long press (held 0.8 s, ending as the finger lifts), or the close control (shown once
  //   the screen has been touched), ends the show as Escape does.
  // The stage takes no scrolling, zooming, text selection or callout menu from a touch (CSS
  // touch-action and user-select, and the events below for browsers that ignore those).
  const TAP_MS = 500, DOUBLE_TAP_MS = 350, LONG_PRESS_MS = 800, SLOP_PX = 12;
  let touchSeen = window.matchMedia ? matchMedia('(pointer: coarse)').matches : false;
  let finger = null;  // {id, x, y, at} while one finger is down and has not moved away
  let lastTap = null;  // {x, y, at, single: timer} of a tap that may still become a double tap

  function showClose() {
    byId('close').style.display = touchSeen && display ? '' : 'none';
  }

  const stage = byId('stage');
  stage.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'touch') return;
    touchSeen = true;
    showClose();
    // A second finger makes no gesture of ours.
    finger = display && e.isPrimary ? {id: e.pointerId, x: e.clientX, y: e.clientY, at: e.timeStamp} : null;
  });
  stage.addEventListener('pointermove', (e) => {
    if (finger && e.pointerId === finger.id && Math.hypot(e.clientX - finger.x, e.clientY - finger.y) > SLOP_PX)
      finger = null;
  });
  stage.addEventListener('pointercancel', () => (finger = null));
  // Gestures are told apart by the events' own times, not by timers on the page's thread: a
  // page busy drawing a large frame takes the lifting finger late, and a quick tap must not
  // turn into a long press for that. So a long press ends the show as the finger lifts.
  stage.addEventListener('pointerup', (e) => {
    if (!finger || e.pointerId !== finger.id) return;
    const down = finger;
    finger = null;
    const held = e.timeStamp - down.at;
    if (held >= LONG_PRESS_MS) return pressKey(KEY_ESCAPE);
    if (held >= TAP_MS) return;
    const tap = {x: down.x, y: down.y, at: e.timeStamp};
    const near = lastTap && Math.hypot(tap.x - lastTap.x, tap.y - lastTap.y) < 4 * SLOP_PX;
    if (near && tap.at - lastTap.at < DOUBLE_TAP_MS) {
      clearTimeout(lastTap.single);
      lastTap = null;
      pressKey(KEY_SPACE);  // still a gesture: the browser lets the program go full screen
      return;
    }
    if (lastTap) clearTimeout(lastTap.single);
    lastTap = tap;
    tap.single = setTimeout(() => {
      if (lastTap === tap) lastTap = null;
      pressKey(KEY_F1);
    }, DOUBLE_TAP_MS);
  });
  // Scrolling and Safari's own pinch, where touch-action is not heeded.
  stage.addEventListener('touchmove', (e) => e.preventDefault(), {passive: false});
  stage.addEventListener('gesturestart', (e) => e.preventDefault());
  stage.addEventListener('contextmenu', (e) => e.preventDefault());

  const close = byId('close');
  close.addEventListener('pointerdown', (e) => e.stopPropagation());
  close.addEventListener('click', () => pressKey(KEY_ESCAPE));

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
    ask, screenSize, openDisplay, closeDisplay, displaySize, nextEvent, nextFrame, waveOpen, waveStart,
    waveWritten, wavePosition, waveReset, waveClose, ended,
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
