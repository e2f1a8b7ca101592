// The page-side bridge as the test browser injects it at document start: the global object "kerbo" over the one
// transport function that the harness exposes. Events arrive as "kerbo-ereignis" events on the window.
(() => {
  const senden = globalThis.__kerboSenden;
  if (typeof senden !== 'function' || globalThis.kerbo) return;

  async function invoke(name, args = {}) {
    const antwort = await senden({ art: 'befehl', name, argumente: args ?? {} });
    if (antwort.ok) return antwort.wert;
    throw antwort.fehler;
  }

  const hoerer = new Map();
  let naechste = 1;
  globalThis.addEventListener('kerbo-ereignis', (e) => {
    for (const [, { name, rueckruf }] of hoerer) {
      if (name === e.detail.name) rueckruf({ event: name, payload: e.detail.payload });
    }
  });

  function listen(name, rueckruf) {
    const nr = naechste++;
    hoerer.set(nr, { name, rueckruf });
    return Promise.resolve(() => {
      hoerer.delete(nr);
    });
  }

  const fenster = (op) => () => senden({ art: 'fenster', op }).then(() => undefined);

  Object.defineProperty(globalThis, 'kerbo', {
    value: Object.freeze({
      invoke,
      listen,
      fenster: Object.freeze({
        verbergen: fenster('verbergen'),
        schliessen: fenster('schliessen'),
        fokus: fenster('fokus'),
        ziehen: fenster('ziehen'),
      }),
    }),
  });
})();
