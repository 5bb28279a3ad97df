// The page in a real browser (Debian's chromium, headless, through puppeteer-core), served from a
// port of its own: what a visitor sees and does, and what a script gets, each held to what the
// native build gives for the same input (its screen log, its --screenshot, its --wav).
//   SRND_PAGE    the page's folder (build-web/)
//   SRND_BINARY  the native srnd, for what the page must match
//   SRND_SOURCE_DIR  the tree (the samples the native runs play)
// Run by tests/web/page_test.sh (ctest's web_page, ./build.sh web-test).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve, startBrowser } from './serve.mjs';

const PAGE = process.env.SRND_PAGE;
const SRND = process.env.SRND_BINARY;
const TREE = process.env.SRND_SOURCE_DIR;
const SCREENSHOT = process.env.SRND_PAGE_SCREENSHOT;  // where the README's picture goes, if given
const scratch = mkdtempSync(path.join(tmpdir(), 'srnd-page-test-'));
let server, browser, closeBrowser;

before(async () => {
  server = await serve(PAGE, new Map());
  ({ browser, close: closeBrowser } = await startBrowser(puppeteer));
});
after(async () => {
  await closeBrowser?.();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// The native build's run of `script` in virtual time with `args` (the program's arguments): its
// status and the files named in `outputs` (option name -> bytes).
function nativeRun(script, args, outputs = []) {
  const scriptFile = path.join(scratch, `run-${Math.random().toString(36).slice(2)}.script`);
  writeFileSync(scriptFile, script);
  const ending = { wav: 'wav', 'speakers-wav': 'wav', 'screen-log': 'txt', screenshot: 'png' };
  const files = Object.fromEntries(outputs.map((o) => [o, `${scriptFile}.${o}.${ending[o]}`]));
  const options = ['--clock=virtual', `--script=${scriptFile}`, ...outputs.map((o) => `--${o}=${files[o]}`)];
  const run = spawnSync(SRND, [...options, '--', ...args.split(' ').filter((w) => w)], { cwd: TREE });
  const out = { status: run.status };
  for (const o of outputs) {
    try {
      out[o] = readFileSync(files[o]);
    } catch {
      assert.fail(`the native run left no ${o} (status ${run.status}): ${run.stderr}`);
    }
  }
  return out;
}

// The screen log's snapshots, each as the 25 rows the page gives (trailing blanks removed).
function snapshots(log) {
  return log.toString('utf8').split(/^=== screen \d+\n/m).filter((s) => s).map((s) => s.split('\n').slice(0, 25).join('\n') + '\n');
}

async function openPage(query = '') {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport({ width: 1000, height: 900 });
  await page.goto(server.url + query);
  await page.evaluate(() => srnd.ready);
  await page.focus('#screen-box');
  return { page, errors };
}

async function screenBecomes(page, wanted, what) {
  try {
    await page.waitForFunction((w) => srnd.screenText() === w, { timeout: 15000 }, wanted);
  } catch {
    assert.equal(await page.evaluate(() => srnd.screenText()), wanted, what);
  }
}

test('the information pages page with the keys, as the native build shows them', { timeout: 60000 }, async () => {
  const keys = ['Enter', 'Space', 'a'];  // any key goes on
  const expected = snapshots(nativeRun(keys.map((k, i) => `${(0.3 + i * 0.6).toFixed(1)} screen\n+0.3 key ${k}\n`).join(''),
                                       '', ['screen-log'])['screen-log']);
  assert.equal(expected.length, 3, 'three information pages');
  const { page, errors } = await openPage();
  const browserKeys = { Enter: 'Enter', Space: ' ', a: 'a' };
  for (let i = 0; i < keys.length; ++i) {
    await screenBecomes(page, expected[i], `page ${i + 1}`);
    await page.keyboard.press(browserKeys[keys[i]]);
  }
  // After the last page the program ends (its status 255), and the page starts the playback.
  await page.waitForFunction(() => srnd.screenText().includes('Taking input from the keyboard only'), { timeout: 15000 });
  assert.deepEqual(errors, []);
  await page.close();
});

test('the status block shows the levels after the arrow keys', { timeout: 60000 }, async () => {
  const moves = [['Up', 'ArrowUp', 3], ['Left', 'ArrowLeft', 2], ['Down', 'ArrowDown', 4], ['Right', 'ArrowRight', 5]];
  let script = '', at = 0.5;
  for (const [name, , count] of moves) script += `${(at += 0.3).toFixed(1)} key ${name} ${count}\n`;
  script += `${(at += 0.5).toFixed(1)} screen\n+0.1 key Esc\n`;
  const native = snapshots(nativeRun(script, '-K -Fsamples/voice.raw', ['screen-log'])['screen-log'])[0];
  const { page, errors } = await openPage('?args=' + encodeURIComponent('-K -Fsamples/voice.raw'));
  await page.waitForFunction(() => srnd.status().levels !== undefined, { timeout: 15000 });
  assert.deepEqual(await page.evaluate(() => srnd.status().levels), { left: 128, right: 128 });
  for (const [, key, count] of moves) for (let i = 0; i < count; ++i) await page.keyboard.press(key);
  const want = (re) => { const m = re.exec(native); return m.slice(1).map(Number); };
  const [x, y] = want(/Joystick:\s+x=(\d+) y=(\d+)/), [left, right] = want(/Left\/Right: l=(\d+) r=(\d+)/);
  await page.waitForFunction((p) => { const s = srnd.status(); return s.position && s.position.x === p.x && s.position.y === p.y; },
                             { timeout: 15000 }, { x, y }).catch(() => {});
  const status = await page.evaluate(() => srnd.status());
  assert.deepEqual(status.position, { x, y });
  assert.deepEqual(status.levels, { left, right });
  assert.deepEqual(status.mixer, { name: 'Tonalux PCM', source: 5 });
  assert.notDeepEqual(status.levels, { left: 128, right: 128 }, 'the keys moved the sound');
  if (SCREENSHOT) {
    await page.evaluate(() => document.activeElement.blur());
    await page.screenshot({ path: SCREENSHOT });
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('the screen is drawn as the native build draws it, pixel for pixel', { timeout: 60000 }, async () => {
  // The first page, with the native --screenshot of the same screen (the run ends waiting for a key).
  const png = nativeRun('', '', ['screenshot']).screenshot;
  const { page, errors } = await openPage();
  await page.waitForFunction(() => srnd.screenText().includes('Type a key to continue'), { timeout: 15000 });
  await page.evaluate(() => document.activeElement.blur());  // no focus ring over the picture
  const box = await (await page.$('#screen')).boundingBox();
  assert.deepEqual([box.width, box.height], [936, 400], 'the picture at one pixel a pixel');
  const shot = await page.screenshot({ clip: { x: box.x, y: box.y, width: 720, height: 400 } });
  const cursor = await page.evaluate(() => srnd.status().host.cursor);
  const result = await page.evaluate(async (page64, native64, cursorCell) => {
    const pixels = async (b64, width) => {
      const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
      const canvas = new OffscreenCanvas(width, 400);
      const c = canvas.getContext('2d');
      c.drawImage(bitmap, 0, 0);
      return c.getImageData(0, 0, width, 400).data;
    };
    const mine = await pixels(page64, 720), theirs = await pixels(native64, 720);
    // The cursor blinks by machine time; its cell is left out.
    const cursor = { x: cursorCell.col * 9, y: cursorCell.row * 16 };
    let differ = 0, lit = 0, first = null;
    for (let y = 0; y < 400; ++y) for (let x = 0; x < 720; ++x) {
      if (x >= cursor.x && x < cursor.x + 9 && y >= cursor.y && y < cursor.y + 16) continue;
      const i = 4 * (y * 720 + x);
      if (mine[i] !== theirs[i] || mine[i + 1] !== theirs[i + 1] || mine[i + 2] !== theirs[i + 2]) {
        if (!differ++) first = { x, y, mine: [...mine.slice(i, i + 3)], native: [...theirs.slice(i, i + 3)] };
      }
      if (mine[i] + mine[i + 1] + mine[i + 2] > 0) ++lit;
    }
    return { differ, lit, first };
  }, shot.toString('base64'), png.toString('base64'), cursor);
  assert.equal(result.differ, 0, `pixels that differ from the native picture, the first ${JSON.stringify(result.first)}`);
  assert.ok(result.lit > 10000, `the text is drawn (${result.lit} lit pixels)`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a scripted run in virtual time gives the native build\'s card WAV, speakers WAV and screen log', { timeout: 120000 }, async () => {
  const cases = [
    { what: 'the keys move the voice', args: '-K -Fsamples/voice.raw',
      script: '0.5 key Up 4\n+0.3 key Left 6\n+0.4 key Down 12\n+0.3 screen\n+0.5 key 2\n+0.3 key Esc\n' },
    { what: 'the joystick moves the drums at another rate', args: '-Fsamples/drums.raw -R22050',
      // The calibration in the bottom right corner with the button, then the moves.
      script: '0.2 joy 400 400 1\n+0.1 joy 400 400 0\n+0.2 joy 204 204\n+0.5 joy 30 100\n+0.5 joy 350 380\n+0.3 screen\n' +
              '+0.3 key Esc\n' },
  ];
  const { page, errors } = await openPage();
  for (const c of cases) {
    const native = nativeRun(c.script, c.args, ['wav', 'speakers-wav', 'screen-log']);
    const mine = await page.evaluate(async (script, args) => {
      const r = await srnd.runScript(script, args);
      return { status: r.status, message: r.message, cardWav: [...r.cardWav], speakersWav: [...r.speakersWav],
               screenLog: r.screenLog, frames: r.cardFrames.length };
    }, c.script, c.args);
    assert.equal(mine.status, native.status, `${c.what}: exit status (${mine.message})`);
    assert.ok(mine.frames > 20000, `${c.what}: some sound (${mine.frames / 2} frames)`);
    assert.ok(Buffer.from(mine.cardWav).equals(native.wav), `${c.what}: card WAV byte for byte`);
    assert.ok(Buffer.from(mine.speakersWav).equals(native['speakers-wav']), `${c.what}: speakers WAV byte for byte`);
    assert.equal(mine.screenLog, native['screen-log'].toString('utf8'), `${c.what}: screen log`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('the page\'s audio runs at the card\'s rate, and the worklet plays it', { timeout: 90000 }, async () => {
  // The browser's own resampler, a filtered one, converts it to the device's: no cubic images.
  const cases = [
    { what: 'the usual rate', args: '-K -Fsamples/voice.raw' },
    { what: 'another rate, the context opened again', args: '-K -Fsamples/drums.raw -R22050' },
  ];
  for (const c of cases) {
    const cardRate = nativeRun('1.0 key Esc\n', c.args, ['wav']).wav.readUInt32LE(24);
    const { page, errors } = await openPage('?args=' + encodeURIComponent(c.args));
    await page.waitForFunction(() => srnd.status().levels !== undefined, { timeout: 15000 });
    await page.keyboard.press('ArrowUp');  // the gesture that lets the sound start
    await page.waitForFunction((r) => srnd.status().audioRate === r, { timeout: 15000 }, cardRate)
      .catch(async () => assert.equal(await page.evaluate(() => srnd.status().audioRate), cardRate, c.what));
    // A key's change reaches the worklet's output: its frames play at that rate.
    await page.waitForFunction(() => { srnd.pressKey('Left'); return srnd.latency().count > 0; },
                               { timeout: 15000, polling: 300 })
      .catch(async () => assert.fail(`${c.what}: no key heard (${JSON.stringify(await page.evaluate(() => srnd.latency()))})`));
    assert.deepEqual(errors, [], c.what);
    await page.close();
  }
});

// A 16-bit PCM WAV of a tone: `seconds` at `rate_hz`, `channels` alike.
function toneWav(seconds, rate, channels) {
  const frames = Math.round(seconds * rate), data = Buffer.alloc(frames * channels * 2);
  for (let f = 0; f < frames; ++f)
    for (let c = 0; c < channels; ++c) data.writeInt16LE(Math.round(12000 * Math.sin(2 * Math.PI * 440 * f / rate)), 2 * (f * channels + c));
  const header = Buffer.alloc(44);
  header.write('RIFF', 0); header.writeUInt32LE(36 + data.length, 4); header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16); header.writeUInt16LE(1, 20); header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(rate, 24); header.writeUInt32LE(rate * channels * 2, 28); header.writeUInt16LE(channels * 2, 32);
  header.writeUInt16LE(16, 34); header.write('data', 36); header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

test('what is heard switches, "Download" gives the run so far, and one\'s own sound plays', { timeout: 90000 }, async () => {
  const { page, errors } = await openPage('?args=' + encodeURIComponent('-K -Fsamples/voice.raw'));
  await page.waitForFunction(() => srnd.status().levels !== undefined, { timeout: 15000 });
  await page.keyboard.press('ArrowUp');  // the gesture that lets the sound start
  await page.waitForFunction(() => srnd.status().host.heard === 'headphones', { timeout: 15000 });
  for (const [mode, label] of [['card', 'card stereo'], ['headphones', 'headphones']]) {
    await page.evaluate((m) => srnd.listen(m), mode);
    await page.waitForFunction((l) => srnd.status().host.heard === l, { timeout: 15000 }, label);
  }
  await assert.rejects(page.evaluate(() => srnd.listen('mono')), /no listening "mono"/);
  // The meter hears the voice.
  await page.waitForFunction(() => Math.max(...srnd.status().host.levels_db) > -40, { timeout: 15000 });

  await page.waitForFunction(() => srnd.status().host.time_ms > 2000, { timeout: 15000 });
  const files = await page.evaluate(() => {
    const d = srnd.download();
    return { wav: [...d.cardWav.slice(0, 44)], frames: (d.cardWav.length - 44) / 4, svg: new TextDecoder().decode(d.plotSvg) };
  });
  const header = Buffer.from(files.wav);
  assert.equal(header.toString('latin1', 0, 4) + header.toString('latin1', 8, 12), 'RIFFWAVE');
  assert.equal(header.readUInt32LE(40), files.frames * 4, 'the header counts the frames');
  assert.ok(files.frames > 5000, `the card's frames so far (${files.frames})`);
  assert.match(files.svg, /<svg[^>]*>/);
  assert.match(files.svg, /voice\.raw/, 'the plot names the sample');

  const wav = path.join(scratch, 'tone.wav');
  writeFileSync(wav, toneWav(1, 22050, 2));
  await (await page.$('#own-file')).uploadFile(wav);
  await page.waitForFunction(() => srnd.screenText().includes('Will play the file, "own/tone.wav"'), { timeout: 15000 })
    .catch(async () => assert.fail(`not playing the tone: "${await page.evaluate(() => document.getElementById('state').textContent + ' / ' + srnd.screenText())}"`));
  await page.waitForFunction(() => Math.max(...srnd.status().host.levels_db) > -40, { timeout: 15000 })
    .catch(async () => assert.fail(`the tone is not heard: ${await page.evaluate(() => JSON.stringify(srnd.status()) + srnd.screenText())}`));
  // A file that is no sound says so and plays nothing new.
  const junk = path.join(scratch, 'junk.wav');
  writeFileSync(junk, 'not a sound at all');
  await (await page.$('#own-file')).uploadFile(junk);
  await page.waitForFunction(() => document.getElementById('state').textContent !== '', { timeout: 15000 });
  assert.ok(await page.evaluate(() => srnd.screenText().includes('own/tone.wav')), 'the tone plays on');
  assert.deepEqual(errors, []);
  await page.close();
});
