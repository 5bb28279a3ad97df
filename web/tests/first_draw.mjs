// How fast the page starts: from the navigation's start to the first drawn screen (srnd.startMs()),
// over RUNS fresh loads in chromium with its cache off.
// node web/tests/first_draw.mjs PAGE_FOLDER [RUNS]   (bench/page_start.sh runs it)
import puppeteer from 'puppeteer-core';
import { serve, startBrowser } from './serve.mjs';

const [folder, runs = '10'] = process.argv.slice(2);
const server = await serve(folder);
const { browser, close } = await startBrowser(puppeteer);
const fromStart = [];
try {
  for (let i = 0; i < Number(runs); ++i) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.goto(server.url);
    await page.waitForFunction(() => window.srnd && srnd.startMs() !== null, { timeout: 30000 });
    fromStart.push(await page.evaluate(() => srnd.startMs()));
    await page.close();
  }
} finally {
  await close();
  await server.close();
}
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
console.log(`first drawn screen: median ${median(fromStart).toFixed(0)} ms from the navigation's start, over ${runs} loads ` +
            `(min ${Math.min(...fromStart).toFixed(0)}, max ${Math.max(...fromStart).toFixed(0)})`);

// And from a key to the worklet's output of the sound it changed (srnd.latency()), during the playback.
{
  const { browser: b, close: closeAgain } = await startBrowser(puppeteer);
  const again = await serve(folder);
  try {
    const page = await b.newPage();
    await page.goto(again.url + '?args=' + encodeURIComponent('-K -Fsamples/voice.raw'));
    await page.evaluate(() => srnd.ready);
    await page.focus('#screen-box');
    await page.keyboard.press('ArrowUp');  // the gesture that starts the sound
    await page.waitForFunction(() => srnd.status().host.heard !== 'silent', { timeout: 10000 });
    await new Promise((r) => setTimeout(r, 500));
    for (let i = 0; i < Number(runs) * 3; ++i) {
      await page.keyboard.press(i % 8 < 4 ? 'ArrowLeft' : 'ArrowRight');
      await new Promise((r) => setTimeout(r, 150));
    }
    const l = await page.evaluate(() => srnd.latency());
    console.log(`key to the worklet's output: median ${l.medianMs.toFixed(1)} ms over ${l.count} keys ` +
                `(the output's own latency ${l.outputLatencyMs.toFixed(1)} ms included; ${l.dropped} frames dropped late, ` +
                `${l.underrun} silent)`);
  } finally {
    await closeAgain();
    await again.close();
  }
}
