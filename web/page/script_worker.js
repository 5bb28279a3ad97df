// A scripted run on a module of its own, so that the page's live run goes on meanwhile.
'use strict';
importScripts('srnd.js', 'runs.js');

onmessage = async (e) => {
  try {
    const module = await createSrndModule({ srndHost: srndQuietHost });
    srndPutFiles(module, e.data.files);
    const result = srndScriptRun(module, e.data.script, e.data.args);
    postMessage(result, [result.cardWav, result.speakersWav].filter((b) => b).map((b) => b.buffer));
  } catch (err) {
    postMessage({ error: String((err && err.message) || err) });
  }
};
