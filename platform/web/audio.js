// The page's sound device, run by the browser's audio thread: a copy of the program's
// looping ring of 16-bit stereo frames, played round and round from its first frame.
//
// The program cannot share its memory with this thread (that would need cross-origin
// isolation, which a plain static server does not give), so the main thread sends the ring
// once when the loop starts and then every block it rewrites behind the play position.
// Messages from the main thread: {type: "start", ring: Int16Array}, {type: "write", frame,
// data: Int16Array}, {type: "stop"}. To it: {type: "started", frame}, the context frame at
// which the ring's first frame was rendered.
class QuorvexRing extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = null;
    this.frames = 0;
    this.cursor = 0;
    this.started = false;
    this.port.onmessage = (event) => {
      const message = event.data;
      if (message.type === 'start') {
        this.ring = message.ring;
        this.frames = message.ring.length / 2;
        this.cursor = 0;
        this.started = false;
      } else if (message.type === 'write' && this.ring) {
        this.ring.set(message.data, message.frame * 2);
      } else if (message.type === 'stop') {
        this.ring = null;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const ring = this.ring;
    if (!ring) return true;  // silence until a loop starts, and after it stops
    if (!this.started) {
      this.started = true;
      this.port.postMessage({type: 'started', frame: currentFrame});
    }
    let cursor = this.cursor;
    for (let i = 0; i < left.length; ++i) {
      left[i] = ring[2 * cursor] / 32768;
      right[i] = ring[2 * cursor + 1] / 32768;
      if (++cursor === this.frames) cursor = 0;
    }
    this.cursor = cursor;
    return true;
  }
}

registerProcessor('quorvex-ring', QuorvexRing);
