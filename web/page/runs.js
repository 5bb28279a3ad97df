// What the page and its script worker share: the module's files, and a scripted run in virtual
// time with its recordings read back.
'use strict';

// Calls the module's entry `name` at once with numbers and strings, and returns its number, or its
// string when `returnsString`. (Not ccall: while a live run waits for the page, ccall takes any
// call for one that waits too.)
function srndCall(module, name, returnsString, ...args) {
  const strings = [];
  const values = args.map((a) => {
    if (typeof a !== 'string') return a;
    const size = module.lengthBytesUTF8(a) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(a, at, size);
    strings.push(at);
    return at;
  });
  try {
    const result = module['_' + name](...values);
    return returnsString ? module.UTF8ToString(result) : result;
  } finally {
    for (const at of strings) module._free(at);
  }
}

// A host for a module that shows nothing and plays nothing (a scripted run never waits).
const srndQuietHost = { draw() {}, text() {}, play() {}, heardChange() {}, wait(ms, wakeUp) { setTimeout(wakeUp, ms); } };

// `files`: [path, bytes] pairs, as the page fetched them.
function srndPutFiles(module, files) {
  for (const [path, bytes] of files) {
    try { module.FS.mkdirTree(path.slice(0, path.lastIndexOf('/'))); } catch (e) { /* there already */ }
    module.FS.writeFile(path, bytes);
  }
  try { module.FS.mkdir('/run'); } catch (e) { /* there already */ }
}

// A file the run wrote, or null.
function srndReadOutput(module, path) {
  try {
    return module.FS.readFile(path);
  } catch (e) {
    return null;
  }
}

// The script run in virtual time with the program's arguments `args`: its exit status and message,
// the card's WAV, the speakers' WAV and the screen log (as the native --wav, --speakers-wav and
// --screen-log give them), and the screen it left.
function srndScriptRun(module, script, args) {
  const status = srndCall(module, 'srnd_run', false, args, 0, script, 0, 0, 0, 2, '/run/card.wav',
                          '/run/speakers.wav', '/run/screen.log', '/srnd/head_responses.bin');
  const log = srndReadOutput(module, '/run/screen.log');
  return {
    status,
    message: srndCall(module, 'srnd_message', true),
    cardWav: srndReadOutput(module, '/run/card.wav'),
    speakersWav: srndReadOutput(module, '/run/speakers.wav'),
    screenLog: log ? new TextDecoder().decode(log) : '',
    lastScreen: srndCall(module, 'srnd_screen_text', true),
  };
}
