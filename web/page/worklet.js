// The page's sound output: an AudioWorklet that plays the frames the machine hands it, with the
// native audio device's drop-late policy (host/audio/late_policy.h). The machine hands a period's
// frames at a time (512); a pull here is one render quantum (128 frames), so the ring is kept at a
// period and a margin when a period's frames come (the page's timers wake later than a native
// thread, by a few milliseconds). It starts once that much waits, the oldest beyond dropped; an
// underrun plays silence, and the late sound for it, when it comes, is dropped down to that fill;
// and what the ring has held beyond a pull, the margin and the slack at every pull of the last
// window (four periods, as natively) was played by the machine longer ago than it need be: the
// oldest of it is dropped.
'use strict';

class SrndOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.channels = o.channels;
    this.period = o.periodFrames;
    this.margin = o.marginFrames;
    this.slack = o.slackFrames;
    this.windowPulls = o.windowPulls;
    this.capacity = o.ringFrames;
    this.ring = new Float32Array(this.capacity * this.channels);
    this.read = 0;       // frames taken since the start (dropped ones too)
    this.written = 0;    // frames given since the start
    this.started = false;
    this.behind = false;
    this.leastWaiting = Infinity;
    this.pulls = 0;
    this.dropped = 0;
    this.underrun = 0;
    this.watch = -1;     // a frame whose playing the page waits to hear of
    this.port.onmessage = (e) => this.take(e.data);
  }

  take(message) {
    if (message.watch !== undefined) {
      this.watch = message.watch;
      return;
    }
    const frames = message.frames;
    const count = frames.length / this.channels;
    for (let f = 0; f < count; ++f) {
      if (this.written - this.read >= this.capacity) {  // full: the newest frames are kept
        ++this.read;
        ++this.dropped;
      }
      const at = (this.written % this.capacity) * this.channels;
      for (let c = 0; c < this.channels; ++c) this.ring[at + c] = frames[f * this.channels + c];
      ++this.written;
    }
  }

  drop(frames) {
    this.read += frames;
    this.dropped += frames;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const want = out[0].length;
    let waiting = this.written - this.read;
    const fill = this.period + this.margin;
    if (!this.started) {
      if (waiting < fill) return true;
      this.started = true;
      this.drop(waiting - fill);  // what came before is old
      waiting = fill;
    } else if (this.behind && waiting > want) {
      if (waiting > fill) {
        this.drop(waiting - fill);
        waiting = fill;
      }
      this.behind = false;
    }
    this.leastWaiting = Math.min(this.leastWaiting, waiting);
    if (++this.pulls >= this.windowPulls) {
      const beyond = this.leastWaiting - want - this.margin - this.slack;
      if (beyond > 0) {
        this.drop(beyond);
        waiting -= beyond;
      }
      this.pulls = 0;
      this.leastWaiting = Infinity;
    }
    const playing = Math.min(want, waiting);
    const first = this.read;
    for (let f = 0; f < playing; ++f) {
      const at = ((this.read + f) % this.capacity) * this.channels;
      for (let c = 0; c < out.length; ++c) out[c][f] = c < this.channels ? this.ring[at + c] : 0;
    }
    for (let c = 0; c < out.length; ++c) out[c].fill(0, playing);
    this.read += playing;
    if (playing < want) {
      this.underrun += want - playing;
      this.behind = true;
    }
    if (this.watch >= 0 && this.watch < this.read) {
      // Played now if it was in this quantum; dropped otherwise (then as soon as the sound after it).
      const offset = Math.max(0, this.watch - first);
      this.port.postMessage({ heard: this.watch, at: currentTime + offset / sampleRate,
                              dropped: this.dropped, underrun: this.underrun });
      this.watch = -1;
    }
    return true;
  }
}

registerProcessor('srnd-output', SrndOutput);
