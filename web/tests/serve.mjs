// A static server for the page folder on 127.0.0.1, at a port the system picks (port 0), and the
// browser the tests drive: Debian's chromium through puppeteer-core, started headless with a new
// empty profile. Both are stopped by the test that started them.
import { createServer } from 'node:http';
import { readFile, mkdtemp, rm } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import path from 'node:path';

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.bin': 'application/octet-stream', '.raw': 'application/octet-stream', '.png': 'image/png',
                '.svg': 'image/svg+xml', '.txt': 'text/plain; charset=utf-8' };

// Serves `root`; `extra` maps a path to bytes served besides (a test's fixtures).
export async function serve(root, extra = new Map()) {
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const asked = decodeURIComponent(url.pathname);
    const name = asked === '/' ? '/index.html' : asked;
    try {
      const bytes = extra.has(name) ? extra.get(name)
        : await readFile(path.join(root, path.normalize(name).replace(/^(\.\.[/\\])+/, '')));
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream' });
      response.end(bytes);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}

// Debian's chromium: SRND_CHROMIUM, else `chromium` on PATH; null when there is none.
export function chromiumPath() {
  if (process.env.SRND_CHROMIUM) return process.env.SRND_CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim() || null;
  } catch {
    return null;
  }
}

export async function startBrowser(puppeteer) {
  const profile = await mkdtemp(path.join(tmpdir(), 'srnd-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
                '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, pipe: true });
  // However the tests end (a timeout kills them), the browser goes with them.
  const kill = () => browser.process()?.kill('SIGKILL');
  process.on('exit', kill);
  return {
    browser,
    close: async () => {
      await browser.close();
      process.off('exit', kill);
      await rm(profile, { recursive: true, force: true });
    },
  };
}
