// The worklet's drop-late policy, driven pull by pull outside a browser: worklet.js loaded with a
// stand-in for the AudioWorklet's globals, fed periods of numbered frames, each pull's output read.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const QUANTUM = 128, PERIOD = 512, MARGIN = 384, SLACK = 144, WINDOW = 16, RING = 16 * PERIOD;

function makeOutput() {
  const context = { currentTime: 0, sampleRate: 48000, registered: null };
  context.AudioWorkletProcessor = class { constructor() { this.port = { postMessage: (m) => this.port.sent.push(m), sent: [] }; } };
  context.registerProcessor = (name, cls) => { context.registered = cls; };
  vm.runInNewContext(readFileSync(new URL('../page/worklet.js', import.meta.url), 'utf8'), context);
  const node = new context.registered({ processorOptions: { channels: 1, periodFrames: PERIOD, marginFrames: MARGIN,
                                                            slackFrames: SLACK, windowPulls: WINDOW, ringFrames: RING } });
  let next = 1;  // frames are numbered from 1; 0 is silence
  return {
    node,
    give(count) {
      const frames = new Float32Array(count);
      for (let i = 0; i < count; ++i) frames[i] = next++;
      node.take({ frames });
    },
    pull() {
      const out = [new Float32Array(QUANTUM)];
      node.process([], [out]);
      return [...out[0]];
    },
  };
}

test('it starts once a period and the margin wait, with the newest of them', () => {
  const o = makeOutput();
  o.give(PERIOD);
  assert.ok(o.pull().every((v) => v === 0), 'silence before the fill');
  o.give(2 * PERIOD);  // frames 1-1536: only the newest 896 are played
  assert.equal(o.pull()[0], 3 * PERIOD - (PERIOD + MARGIN) + 1);
  assert.equal(o.node.dropped, 2 * PERIOD - MARGIN);
});

test('a period a period plays every frame in order, none dropped', () => {
  const o = makeOutput();
  o.give(PERIOD + MARGIN);
  const heard = [];
  for (let p = 0; p < 40; ++p) {
    for (let q = 0; q < PERIOD / QUANTUM; ++q) heard.push(...o.pull());
    o.give(PERIOD);
  }
  assert.equal(o.node.dropped, 0);
  assert.equal(o.node.underrun, 0);
  heard.forEach((v, i) => assert.equal(v, i + 1));
});

test('an underrun plays silence, and the late sound for it is dropped down to the fill', () => {
  const o = makeOutput();
  o.give(PERIOD + MARGIN);
  for (let q = 0; q < 8; ++q) o.pull();  // 1024 of 896: 128 short
  assert.equal(o.node.underrun, 128);
  o.give(3 * PERIOD);  // the machine catches up at once
  const first = o.pull()[0];
  assert.equal(first, PERIOD + MARGIN + 3 * PERIOD - (PERIOD + MARGIN) + 1, 'the newest fill is played');
  assert.equal(o.node.dropped, 3 * PERIOD - (PERIOD + MARGIN));
});

test('a backlog that lasts a window is dropped; one that comes and goes is not', () => {
  const cases = [
    { what: 'a backlog of two periods', extra: 2 * PERIOD, kept: false },
    { what: 'a backlog within the slack', extra: SLACK / 2, kept: true },
  ];
  for (const c of cases) {
    const o = makeOutput();
    o.give(PERIOD + MARGIN);
    o.pull();  // started
    o.give(c.extra);
    for (let p = 0; p < 3 * WINDOW / 4; ++p) {
      for (let q = 0; q < PERIOD / QUANTUM; ++q) o.pull();
      o.give(PERIOD);
    }
    if (c.kept) assert.equal(o.node.dropped, 0, c.what);
    // (Where the periods fall among the pulls moves the ring's least by up to a pull.)
    else assert.ok(o.node.dropped >= c.extra - SLACK - QUANTUM && o.node.dropped <= c.extra, `${c.what}: dropped ${o.node.dropped}`);
    assert.equal(o.node.underrun, 0, c.what);
  }
});

test('a full ring keeps the newest frames', () => {
  const o = makeOutput();
  o.give(RING + 100);
  assert.equal(o.node.written - o.node.read, RING);
  o.pull();
  assert.equal(o.pull()[0] > 100, true);
});

test('the frame watched for is told when it plays', () => {
  const o = makeOutput();
  o.give(PERIOD + MARGIN);
  o.node.take({ watch: 200 });
  o.pull();
  assert.equal(o.node.port.sent.length, 0, 'not yet played');
  o.pull();
  assert.equal(o.node.port.sent.length, 1);
  assert.equal(o.node.port.sent[0].heard, 200);
  assert.equal(o.node.port.sent[0].at, (200 - 128) / 48000);
});
