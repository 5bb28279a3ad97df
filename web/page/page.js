// The page: the demo's WebAssembly module (srnd.wasm, its loader srnd.js beside it) run
// live on the page's clock, its screen and meter drawn on the canvas and its text laid over it, its
// sound through an AudioWorklet, the keys, the mouse and a gamepad as its keyboard and joystick;
// and window.srnd, the page's API (README.md in web/ tells it), with scripted runs in virtual time
// on a worker of their own.
'use strict';

(function () {
  const PICTURE_WIDTH = 936, PICTURE_HEIGHT = 400, SCREEN_WIDTH = 720;
  const COLS = 80, ROWS = 25;
  const DEFAULT_ARGS = ['', '-K -Fsamples/voice.raw'];  // the information pages, then the playback
  const FILES = [['samples/voice.raw', '/samples/voice.raw'], ['samples/drums.raw', '/samples/drums.raw'],
                 ['head_responses.bin', '/srnd/head_responses.bin']];
  const LISTEN = { headphones: 0, card: 1, speakers: 2 };
  // As the native audio device: a period of 512 frames at 48 kHz, 3 ms of slack, a window of four
  // periods, a ring of sixteen; and a margin for the page's timers, which wake later than a native
  // thread, and half a render quantum more: at the card's rate a pull (128 frames, 11.6 ms at
  // 11048 Hz) is longer than a period, so a pull often comes just before the period it needs
  // (half a quantum measured within the old gaps, some 5 ms sooner than a whole one). The page's
  // audio runs at the card's rate (11048 Hz until the card says otherwise), so that the browser's
  // own resampler, a filtered one, converts it to the device's.
  const PERIOD_S = 512 / 48000, SLACK_S = 0.003, WINDOW_PERIODS = 4, RING_PERIODS = 16, MARGIN_S = 0.008;
  const QUANTUM_FRAMES = 128, CARD_RATE_HZ = 11048;

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context2d = canvas.getContext('2d');
  const textLayer = $('screen-text');
  const note = $('note');

  let module = null;
  let files = null;          // name -> bytes, fetched once for the module and the workers
  let running = null;        // the live run's promise
  let runArgs = '';
  let lastStatus = null, lastMessage = '';
  let screenText = '';
  let firstDrawMs = null;

  // ---- sound
  const audio = { context: null, opening: null, rate: CARD_RATE_HZ, node: null, channels: 2, listen: 'headphones',
                  posted: 0, base: 0, keyAt: null, latencies: [], dropped: 0, underrun: 0 };

  function surroundOffered() {
    return audio.context ? audio.context.destination.maxChannelCount >= 6 ? 6
                         : audio.context.destination.maxChannelCount >= 4 ? 4 : 0 : 0;
  }

  async function startSound() {
    if (audio.opening) return audio.opening;
    if (audio.context) {
      if (audio.context.state !== 'running') await audio.context.resume();
      return;
    }
    audio.opening = openSound(audio.rate).finally(() => { audio.opening = null; });
    return audio.opening;
  }

  // The page's audio at `rate` (the card's): a context of that rate, which the browser converts to
  // the device's; the one before, at another rate, is closed.
  async function openSound(rate) {
    const before = audio.context;
    if (audio.node) audio.node.disconnect();
    audio.node = null;
    audio.context = null;
    if (before) await before.close();
    const context = new AudioContext({ latencyHint: 'interactive', sampleRate: rate });
    await context.audioWorklet.addModule('worklet.js');
    await context.resume();
    audio.context = context;
    connectSound();
    updateListenChoices();
  }

  function connectSound() {
    const context = audio.context;
    const channels = audio.listen === 'speakers' ? surroundOffered() || 2 : 2;
    if (audio.node) audio.node.disconnect();
    if (channels > 2) {
      context.destination.channelCount = channels;
      context.destination.channelCountMode = 'explicit';
      context.destination.channelInterpretation = 'discrete';
    }
    const rate = context.sampleRate, period = Math.round(PERIOD_S * rate);
    const node = new AudioWorkletNode(context, 'srnd-output', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [channels],
      processorOptions: { channels, periodFrames: period, slackFrames: Math.round(SLACK_S * rate),
                          marginFrames: QUANTUM_FRAMES / 2 + Math.round(MARGIN_S * rate),
                          windowPulls: Math.max(1, Math.round(WINDOW_PERIODS * period / QUANTUM_FRAMES)),
                          ringFrames: RING_PERIODS * Math.max(period, QUANTUM_FRAMES) } });
    node.port.onmessage = (e) => heard(e.data);
    node.connect(context.destination);
    audio.node = node;
    audio.channels = channels;
    audio.base = audio.posted;
    if (module) srndCall(module, 'srnd_hear', false, LISTEN[audio.listen], channels, Math.round(context.sampleRate));
  }

  function heard(message) {
    audio.dropped = message.dropped;
    audio.underrun = message.underrun;
    if (audio.keyAt === null) return;
    const stamp = audio.context.getOutputTimestamp();
    const playedMs = stamp.performanceTime + (message.at - stamp.contextTime) * 1000 +
                     (audio.context.outputLatency || 0) * 1000;
    audio.latencies.push(playedMs - audio.keyAt);
    if (audio.latencies.length > 50) audio.latencies.shift();
    audio.keyAt = null;
    showLatency();
  }

  function showLatency() {
    if (!$('show-latency').checked) { $('latency').textContent = ''; return; }
    const l = api.latency();
    $('latency').textContent = l.count ? `key to sound: last ${l.lastMs.toFixed(1)} ms, median ${l.medianMs.toFixed(1)} ms` +
      ` of ${l.count} (the device's own output latency ${l.outputLatencyMs.toFixed(1)} ms included); dropped ${audio.dropped}, ` +
      `silent ${audio.underrun} frames` : 'key to sound: press an arrow key during the playback';
  }

  // ---- what the module asks of the page
  const host = {
    draw(pixels, width, height, rects, count) {
      const image = new ImageData(new Uint8ClampedArray(module.HEAPU8.buffer, pixels, width * height * 4), width, height);
      for (let i = 0; i < count; ++i) {
        const r = module.HEAP32.subarray(rects / 4 + 4 * i, rects / 4 + 4 * i + 4);
        context2d.putImageData(image, 0, 0, r[0], r[1], r[2], r[3]);
      }
      if (firstDrawMs === null) firstDrawMs = performance.now();  // from the navigation's start
    },
    text(rows) {
      screenText = rows;
      textLayer.textContent = rows;
    },
    play(frames, count, channels, rate) {
      audio.posted += count;
      audio.rate = rate;
      if (audio.context && !audio.opening && rate !== audio.context.sampleRate) {
        // The card's new rate: the page's audio follows it (what comes meanwhile is not heard).
        audio.opening = openSound(rate).catch((e) => { note.textContent = `No sound: ${e.message}`; })
          .finally(() => { audio.opening = null; });
      }
      if (!audio.node || channels !== audio.channels || rate !== audio.context.sampleRate) return;
      audio.node.port.postMessage({ frames: module.HEAPF32.slice(frames / 4, frames / 4 + count * channels) });
    },
    heardChange(frame) {
      if (audio.node && audio.keyAt !== null) audio.node.port.postMessage({ watch: frame - audio.base });
    },
    wait(ms, wakeUp) {
      const timer = setTimeout(() => { host.wake = null; wakeUp(); }, Math.max(0, ms));
      host.wake = () => { clearTimeout(timer); host.wake = null; wakeUp(); };
    },
    wake: null,
  };

  function wakeMachine() {
    if (host.wake) host.wake();
  }

  // ---- input
  const KEY_NAMES = { ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right', Escape: 'Esc',
                      Enter: 'Enter', ' ': 'Space', Tab: 'Tab', Backspace: 'Backspace', Home: 'Home', End: 'End',
                      PageUp: 'PgUp', PageDown: 'PgDn', Insert: 'Ins', Delete: 'Del' };

  function keyName(e) {
    // Ctrl-C over selected text copies it, as anywhere on a page.
    if (e.ctrlKey && (e.key === 'c' || e.key === 'C')) return String(getSelection()).length ? null : 'Ctrl-C';
    if (e.ctrlKey && (e.key === 'Pause' || e.key === 'Cancel')) return 'Ctrl-Break';
    if (KEY_NAMES[e.key]) return KEY_NAMES[e.key];
    if (/^F([1-9]|1[0-2])$/.test(e.key)) return e.key;
    if (e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey) return e.key;
    return null;
  }

  function pressKey(name) {
    if (!module || !running) return false;
    const known = srndCall(module, 'srnd_key', false, name) === 1;
    if (known) {
      audio.keyAt = performance.now();
      wakeMachine();
    }
    return known;
  }

  $('screen-box').addEventListener('keydown', (e) => {
    const name = keyName(e);
    if (name && pressKey(name)) e.preventDefault();
  });

  function cellAt(e) {
    const box = canvas.getBoundingClientRect();
    const x = (e.clientX - box.left) * PICTURE_WIDTH / box.width, y = (e.clientY - box.top) * PICTURE_HEIGHT / box.height;
    return [Math.floor(x / (SCREEN_WIDTH / COLS)), Math.floor(y / (PICTURE_HEIGHT / ROWS))];
  }
  let mouseDown = false;
  function mouse(e) {
    if (!module || !running) return;
    const [col, row] = cellAt(e);
    srndCall(module, 'srnd_mouse', false, col, row, mouseDown ? 1 : 0);
    wakeMachine();
  }
  // (On the box: the screen's text lies over the canvas.)
  $('screen-box').addEventListener('mousemove', mouse);
  $('screen-box').addEventListener('mousedown', (e) => { mouseDown = true; mouse(e); });
  window.addEventListener('mouseup', (e) => { if (mouseDown) { mouseDown = false; mouse(e); } });

  let gamepadSeen = '';
  function pollGamepad() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads) {
      if (!pad || pad.axes.length < 2) continue;
      const buttons = (pad.buttons[0] && pad.buttons[0].pressed ? 1 : 0) | (pad.buttons[1] && pad.buttons[1].pressed ? 2 : 0);
      const state = `${pad.axes[0].toFixed(3)} ${pad.axes[1].toFixed(3)} ${buttons}`;
      if (state !== gamepadSeen && module && running) {
        gamepadSeen = state;
        srndCall(module, 'srnd_gamepad', false, pad.axes[0], pad.axes[1], buttons);
        wakeMachine();
      }
      break;
    }
    requestAnimationFrame(pollGamepad);
  }

  // ---- the runs
  async function fetchFiles() {
    const all = await Promise.all(FILES.map(async ([url, path]) => {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`cannot fetch ${url}: ${response.status}`);
      return [path, new Uint8Array(await response.arrayBuffer())];
    }));
    return new Map(all);
  }


  // Runs the program live with `args`; resolves with its exit status.
  function runLive(args) {
    runArgs = args;
    lastStatus = null;
    $('state').textContent = '';
    note.textContent = audio.context ? '' : 'Click the screen (or press a key) to hear the sound.';
    const listenCode = LISTEN[audio.listen];
    const rate = audio.context ? Math.round(audio.context.sampleRate) : 0;
    running = module.ccall('srnd_run', 'number',
      ['string', 'number', 'string', 'number', 'number', 'number', 'number', 'string', 'string', 'string', 'string'],
      [args, 1, '', listenCode, 0, rate, audio.channels, '', '', '', '/srnd/head_responses.bin'], { async: true })
      .then((status) => {
        lastStatus = status;
        lastMessage = srndCall(module, 'srnd_message', true);
        running = null;
        return status;
      });
    return running;
  }

  async function stopLive() {
    if (!running) return;
    const run = running;
    srndCall(module, 'srnd_stop', false, 130);
    wakeMachine();
    await run;
  }

  async function session(args) {
    for (;;) {
      if (args !== null) {
        const status = await runLive(args);
        $('state').textContent = `The program ended with status ${status}${lastMessage ? ': ' + lastMessage : ''}.`;
        return status;
      }
      await runLive(DEFAULT_ARGS[0]);
      if (lastStatus === 130 && lastMessage) return lastStatus;  // stopped by the page
      args = DEFAULT_ARGS[1];
    }
  }

  // Scripted runs: each on a worker with a module of its own, so that the live run goes on.
  function runScript(script, args = '-K -Fsamples/voice.raw') {
    return new Promise((resolve, reject) => {
      const worker = new Worker('script_worker.js');
      worker.onmessage = (e) => {
        worker.terminate();
        if (e.data.error) reject(new Error(e.data.error));
        else resolve(withFrames(e.data));
      };
      worker.onerror = (e) => { worker.terminate(); reject(new Error(e.message)); };
      worker.postMessage({ script, args, files: [...files] });
    });
  }

  // The WAV files' samples as arrays too: the card's frames (left, right), the speakers' feeds
  // (left, centre, right, surround), interleaved 16-bit.
  function withFrames(result) {
    const samples = (wav) => wav && wav.length > 44 ? new Int16Array(wav.buffer.slice(wav.byteOffset + 44, wav.byteOffset + wav.length)) : new Int16Array(0);
    result.cardFrames = samples(result.cardWav);
    result.speakerFeeds = samples(result.speakersWav);
    return result;
  }

  // ---- own sounds
  async function ownSound(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const path = '/own/' + file.name.replace(/[^A-Za-z0-9._-]/g, '_').slice(-40);
    try { module.FS.mkdir('/own'); } catch (e) { /* there already */ }
    if (/\.raw$/i.test(file.name)) {
      module.FS.writeFile(path, bytes);
    } else {
      const decoder = new OfflineAudioContext(1, 1, 44100);
      const decoded = await decoder.decodeAudioData(bytes.buffer.slice(0));
      const channels = decoded.numberOfChannels, frames = decoded.length;
      const at = module._malloc(frames * channels * 4);
      const heap = module.HEAPF32.subarray(at / 4, at / 4 + frames * channels);
      for (let c = 0; c < channels; ++c) {
        const data = decoded.getChannelData(c);
        for (let f = 0; f < frames; ++f) heap[f * channels + c] = data[f];
      }
      const ok = srndCall(module, 'srnd_convert', false, at, frames, channels, decoded.sampleRate, file.name, path);
      module._free(at);
      if (!ok) throw new Error(srndCall(module, 'srnd_message', true));
    }
    await stopLive();
    session(`-K -F${path.slice(1)}`);
  }

  $('own-file').addEventListener('change', (e) => {
    if (e.target.files[0]) ownSound(e.target.files[0]).catch((err) => { $('state').textContent = err.message; });
  });
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    if (e.dataTransfer.files[0]) ownSound(e.dataTransfer.files[0]).catch((err) => { $('state').textContent = err.message; });
  });

  // ---- download
  function download(bytes, name, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
  }
  $('download').addEventListener('click', () => {
    if (api.lastScript) {
      if (api.lastScript.cardWav) download(api.lastScript.cardWav, 'srnd-script-card.wav', 'audio/wav');
      download(api.lastScript.screenLog, 'srnd-script-screen.txt', 'text/plain');
      return;
    }
    const files = api.download();
    if (files.error) { $('state').textContent = files.error; return; }
    download(files.cardWav, 'srnd-card.wav', 'audio/wav');
    download(files.plotSvg, 'srnd-plot.svg', 'image/svg+xml');
  });

  // ---- listening
  function updateListenChoices() {
    const speakers = $('listen-speakers');
    const offered = surroundOffered();
    speakers.disabled = !offered;
    speakers.parentElement.title = offered ? `${offered} channels` : 'the browser offers two channels here';
  }
  for (const choice of document.querySelectorAll('input[name=listen]')) {
    choice.addEventListener('change', () => api.listen(choice.value));
  }
  $('show-latency').addEventListener('change', showLatency);

  // ---- the API
  function parseStatus(text) {
    const lines = text.split('\n');
    const status = {};
    for (const line of lines) {
      let m = /^Joystick:\s+x=(\d+) y=(\d+)/.exec(line);
      if (m) status.position = { x: +m[1], y: +m[2] };
      m = /^Left\/Right: l=(\d+) r=(\d+)/.exec(line);
      if (m) status.levels = { left: +m[1], right: +m[2] };
      m = /^Mixer channel is (.*) \((\d+)\)\s*$/.exec(line);
      if (m) status.mixer = { name: m[1], source: +m[2] };
    }
    return status;
  }

  const api = {
    // The emulated screen's 25 rows, each ended by "\n".
    screenText: () => screenText,
    // What the status block shows (position, levels, mixer source; each once the program shows it),
    // and the host's view: the machine's time, the meter's levels in dB, what is heard.
    status() {
      const s = parseStatus(screenText);
      if (module) s.host = JSON.parse(srndCall(module, 'srnd_levels', true));
      s.audioRate = audio.context ? audio.context.sampleRate : null;
      s.running = !!running;
      s.exitStatus = lastStatus;
      return s;
    },
    // A key by its script name (README.md's list: "Up", "Esc", "F1", "a"...); false for no such key.
    pressKey,
    // Joystick A's raw counts and switch mask, as the script's "joy" takes them.
    moveJoystick(x, y, buttons = 0) {
      if (!module || !running) return;
      srndCall(module, 'srnd_joystick', false, x, y, buttons);
      wakeMachine();
    },
    // A script run in virtual time (a worker of its own): resolves with { status, message,
    // cardWav, speakersWav, screenLog, cardFrames, speakerFeeds }.
    runScript,
    // The live run again with the program's arguments (a string, as on the DOS command line).
    async restart(args) {
      await stopLive();
      session(args);
    },
    listen(mode) {
      if (!(mode in LISTEN)) throw new Error(`no listening "${mode}": headphones, card or speakers`);
      audio.listen = mode;
      if (audio.context) connectSound();
    },
    // The card's WAV and the plot of the live run so far, as bytes.
    download() {
      if (!module) return { error: 'not started yet' };
      if (!srndCall(module, 'srnd_download', false, '/run/so-far.wav', '/run/so-far.svg'))
        return { error: srndCall(module, 'srnd_message', true) };
      return { cardWav: srndReadOutput(module, '/run/so-far.wav'), plotSvg: srndReadOutput(module, '/run/so-far.svg') };
    },
    // From the last keys to the worklet's output of the sound they changed, in ms.
    latency() {
      const sorted = [...audio.latencies].sort((a, b) => a - b);
      return { count: sorted.length, lastMs: audio.latencies[audio.latencies.length - 1],
               medianMs: sorted[Math.floor(sorted.length / 2)],
               outputLatencyMs: audio.context ? (audio.context.outputLatency || 0) * 1000 : 0,
               dropped: audio.dropped, underrun: audio.underrun };
    },
    // How the page started: milliseconds from the navigation's start to the first drawn screen.
    startMs: () => firstDrawMs,
    startSound,
    ready: null,
  };
  window.srnd = api;

  // The screen's text over the picture, cell on cell, invisible but there to select, copy and find.
  function fitTextLayer() {
    const probe = document.createElement('canvas').getContext('2d');
    probe.font = getComputedStyle(textLayer).font;
    const charWidth = probe.measureText('M'.repeat(COLS)).width / COLS;
    const box = canvas.getBoundingClientRect();
    const cellWidth = box.width * (SCREEN_WIDTH / COLS) / PICTURE_WIDTH, cellHeight = box.height / ROWS;
    textLayer.style.transform = `scale(${cellWidth / charWidth}, ${cellHeight / parseFloat(getComputedStyle(textLayer).lineHeight)})`;
  }
  window.addEventListener('resize', fitTextLayer);

  async function start() {
    const params = new URLSearchParams(location.search);
    const loading = fetchFiles();
    module = await createSrndModule({ srndHost: host });
    files = await loading;
    srndPutFiles(module, files);
    fitTextLayer();
    requestAnimationFrame(pollGamepad);
    const soundOnGesture = () => {
      startSound().catch((e) => { note.textContent = `No sound: ${e.message}`; });
      if (note.textContent.startsWith('Click')) note.textContent = '';
    };
    $('screen-box').addEventListener('pointerdown', soundOnGesture);
    $('screen-box').addEventListener('keydown', soundOnGesture);
    $('screen-box').focus();
    if (params.has('script')) {
      // The run shown here, on the page's own module: its screen as it ended, its files to download.
      const result = withFrames(srndScriptRun(module, params.get('script'), params.get('args') ?? '-K -Fsamples/voice.raw'));
      api.lastScript = result;
      $('state').textContent = `The scripted run ended with status ${result.status}${result.message ? ': ' + result.message : ''}` +
        ' (virtual time; "Download" gives its card WAV and screen log).';
      return;
    }
    session(params.has('args') ? params.get('args') : null);
  }
  api.ready = start();
})();
