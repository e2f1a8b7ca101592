// The page side of the bridge between the pages and the core: the global object `kerboBruecke`, built over the one
// transport function that the host defines before this script runs (see bruecke.md).
(() => {
  'use strict';

  const transport = globalThis.__kerboTransport;
  if (typeof transport !== 'function' || globalThis.kerboBruecke !== undefined) return;

  const EREIGNIS = 'kerbo-ereignis';
  const VORGAENGE = ['verbergen', 'schliessen', 'fokussieren', 'ziehen', 'bereit'];
  const zuhoerer = new Map();

  const text = (fehler) =>
    typeof fehler === 'string' ? fehler : String(fehler && fehler.message !== undefined ? fehler.message : fehler);

  // Resolves with the answer's value; rejects with a text, never with anything else.
  function senden(nachricht) {
    return new Promise((erfuellen, ablehnen) => {
      Promise.resolve()
        .then(() => transport(nachricht))
        .then((antwort) => {
          if (antwort && antwort.ok === true) {
            erfuellen(typeof antwort.json === 'string' ? JSON.parse(antwort.json) : null);
          } else if (antwort && antwort.ok === false && typeof antwort.fehler === 'string') {
            ablehnen(antwort.fehler);
          } else {
            ablehnen('malformed answer of the bridge');
          }
        })
        .catch((fehler) => ablehnen(text(fehler)));
    });
  }

  function invoke(name, args = {}) {
    let json;
    try {
      json = JSON.stringify(args === undefined ? {} : args);
    } catch (fehler) {
      return Promise.reject(text(fehler));
    }
    return senden({ art: 'befehl', name: String(name), args: json === undefined ? 'null' : json });
  }

  function listen(event, callback) {
    const name = String(event);
    if (!zuhoerer.has(name)) zuhoerer.set(name, new Set());
    // A wrapper of its own, so the same callback listening twice is two subscriptions, ended one by one.
    const eintrag = (ereignis) => callback(ereignis);
    zuhoerer.get(name).add(eintrag);
    return Promise.resolve(() => {
      zuhoerer.get(name).delete(eintrag);
    });
  }

  const melden =
    typeof globalThis.reportError === 'function'
      ? (fehler) => globalThis.reportError(fehler)
      : (fehler) => setTimeout(() => {
          throw fehler;
        });

  globalThis.addEventListener(EREIGNIS, (e) => {
    const detail = e.detail || {};
    const menge = zuhoerer.get(detail.name);
    if (!menge) return;
    // A listener that throws is reported and does not keep the event from the others.
    for (const eintrag of [...menge]) {
      try {
        eintrag({ event: detail.name, payload: detail.payload === undefined ? null : detail.payload });
      } catch (fehler) {
        melden(fehler);
      }
    }
  });

  const fenster = {};
  for (const vorgang of VORGAENGE) {
    fenster[vorgang] = () => senden({ art: 'fenster', vorgang });
  }

  Object.defineProperty(globalThis, 'kerboBruecke', {
    value: Object.freeze({ invoke, listen, fenster: Object.freeze(fenster) }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
