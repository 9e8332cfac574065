// The page's sound device, run by the browser's audio thread: a copy of the program's
// looping ring of 16-bit stereo frames, played round and round from its first frame.
//
// The program cannot share its memory with this thread (that would need cross-origin
// isolation, which a plain static server does not give), so the main thread sends the ring
// once when the loop starts and then every block it rewrites behind the play position.
//
// Messages from the main thread: {type: "start", ring: Int16Array}, {type: "write", frame,
// data: Int16Array}, {type: "stop"}. To it: {type: "played", frames, end}, the frames played
// since the loop started and the context frame where the last of them ends (every 512 frames
// and at the first quantum), and
// {type: "late", frames}: the frames that went wrong so far, either played before the main
// thread had rewritten them (the ring came round to old sound) or rewritten before they were
// played (new sound a lap early): both are glitches the listener hears.
class QuorvexRing extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = null;
    this.port.onmessage = (event) => {
      const message = event.data;
      if (message.type === 'start') {
        this.ring = message.ring;
        this.frames = message.ring.length / 2;
        this.cursor = 0;
        // Counted on from the start: the writes come in ring order, so a frame is fresh while
        // it lies below what has been written, and may be rewritten once it has been played.
        this.played = 0;
        this.written = this.frames;
        this.reported = -1;
        this.late = 0;
      } else if (message.type === 'write' && this.ring) {
        const frames = message.data.length / 2;
        const unplayed = this.written + frames - this.frames - this.played;
        if (unplayed > 0) this.addLate(Math.min(unplayed, frames));
        this.ring.set(message.data, message.frame * 2);
        this.written += frames;
      } else if (message.type === 'stop') {
        this.ring = null;
      }
    };
  }

  addLate(frames) {
    this.late += frames;
    this.port.postMessage({type: 'late', frames: this.late});
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const ring = this.ring;
    if (!ring) return true;  // silence until a loop starts, and after it stops
    let cursor = this.cursor;
    for (let i = 0; i < left.length; ++i) {
      left[i] = ring[2 * cursor] / 32768;
      right[i] = ring[2 * cursor + 1] / 32768;
      if (++cursor === this.frames) cursor = 0;
    }
    this.cursor = cursor;
    const stale = Math.min(left.length, this.played + left.length - this.written);
    if (stale > 0) this.addLate(stale);
    this.played += left.length;
    if (this.reported < 0 || this.played - this.reported >= 512) {
      this.reported = this.played;
      this.port.postMessage({type: 'played', frames: this.played, end: currentFrame + left.length});
    }
    return true;
  }
}

registerProcessor('quorvex-ring', QuorvexRing);
