// The page's sound device, run by the browser's audio thread: a copy of the program's
// looping ring of 16-bit stereo frames, played round and round from its first frame.
//
// The program cannot share its memory with this thread (that would need cross-origin
// isolation, which a plain static server does not give), so the main thread sends the ring
// once when the loop starts and then every block it rewrites behind the play position.
// Messages from the main thread: {type: "start", ring: Int16Array}, {type: "write", frame,
// data: Int16Array}, {type: "stop"}. To it: {type: "started", frame}, the context frame at
// which the ring's first frame was rendered, and {type: "late", frames}, the frames played so
// far that the main thread had not rewritten in time (the ring came round to old sound: a
// glitch the listener hears).
class QuorvexRing extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = null;
    this.frames = 0;
    this.cursor = 0;
    this.started = false;
    // Frames played and frames written since the loop started, counted on: the writes come
    // in ring order, so a frame is fresh while it is below what has been written.
    this.played = 0;
    this.written = 0;
    this.late = 0;
    this.port.onmessage = (event) => {
      const message = event.data;
      if (message.type === 'start') {
        this.ring = message.ring;
        this.frames = message.ring.length / 2;
        this.cursor = 0;
        this.started = false;
        this.played = 0;
        this.written = this.frames;
        this.late = 0;
      } else if (message.type === 'write' && this.ring) {
        this.ring.set(message.data, message.frame * 2);
        this.written += message.data.length / 2;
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
    const stale = Math.min(left.length, this.played + left.length - this.written);
    this.played += left.length;
    if (stale > 0) {
      this.late += stale;
      this.port.postMessage({type: 'late', frames: this.late});
    }
    return true;
  }
}

registerProcessor('quorvex-ring', QuorvexRing);
