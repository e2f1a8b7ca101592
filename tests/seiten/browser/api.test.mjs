// The bridge module: commands and answers unchanged, events with their payload, the page's own window, and the
// sample data that only an explicit address parameter turns on.
import assert from 'node:assert/strict';
import { SkriptKern, seitenTest, warteBis } from '../harness.mjs';

const TABELLEN = { de: { 'allgemein.unbekannterFehler': 'Unbekannter Fehler', 'ueber.fenstertitel': 'Über' }, en: {} };

seitenTest('answers and error values reach the page unchanged', { tabellen: TABELLEN }, async (s) => {
  s.kern.befehle.echo = (argumente) => argumente;
  s.kern.befehle.text_fehler = () => {
    throw 'Ungültiger Gruppenname: «a/b»';
  };
  const page = await s.zeigen('ueber');
  await s.bereit('ueber');
  const ergebnis = await page.evaluate(async () => {
    const { invoke, mitApp } = await import('./js/api.js');
    const { fehlerText } = await import('./js/gemeinsam.js');
    const fang = (p) => p.then(() => 'erfüllt', (f) => ({ f, text: fehlerText(f) }));
    const wert = { a: [1, null, { b: 'ü\n"' }], leer: '', null: null };
    return {
      mitApp: mitApp(),
      echo: await invoke('echo', wert),
      ohneArgumente: await invoke('echo'),
      text: await fang(invoke('text_fehler')),
      unbekannt: await fang(invoke('Status')),
    };
  });
  assert.deepEqual(ergebnis, {
    mitApp: true,
    echo: { a: [1, null, { b: 'ü\n"' }], leer: '', null: null },
    ohneArgumente: {},
    text: { f: 'Ungültiger Gruppenname: «a/b»', text: 'Ungültiger Gruppenname: «a/b»' },
    unbekannt: { f: 'Command Status not found', text: 'Command Status not found' },
  });
});

seitenTest('listen hands {payload} until the subscription ends', { tabellen: TABELLEN }, async (s) => {
  const page = await s.zeigen('ueber');
  await s.bereit('ueber');
  await page.evaluate(async () => {
    const { listen } = await import('./js/api.js');
    globalThis.erhalten = [];
    globalThis.beenden = await listen('status-geaendert', (e) => globalThis.erhalten.push(e.payload));
    await listen('bausteine-geaendert', (e) => globalThis.erhalten.push(['b', e.payload]));
  });
  await s.ereignis('status-geaendert', { pause: true });
  await s.ereignis('bausteine-geaendert');
  await s.ereignis('konto-geaendert');
  await page.evaluate(() => globalThis.beenden());
  await s.ereignis('status-geaendert', { pause: false });
  assert.deepEqual(await page.evaluate(() => globalThis.erhalten), [{ pause: true }, ['b', null]]);
});

seitenTest('own-window operations reach the shell; a user close hides haupt and suche only', { tabellen: TABELLEN }, async (s) => {
  const vorgang = (label, name) =>
    s.seite(label).evaluate(async (n) => {
      const api = await import('./js/api.js');
      return api[n]();
    }, name);
  const suche = await s.zeigen('suche');
  await s.bereit('suche');
  await suche.evaluate(() => (globalThis.merker = 'lebt'));
  assert.equal(await vorgang('suche', 'fensterZiehen'), null);
  await vorgang('suche', 'fensterVerbergen');
  await s.abwarten(() => !s.sichtbar('suche'));
  assert.equal(await (await s.zeigen('suche')).evaluate(() => globalThis.merker), 'lebt', 'the same page again');

  await s.zeigen('haupt');
  await s.bereit('haupt');
  await s.schliessenAnfragen('haupt');
  assert.ok(s.seite('haupt') && !s.sichtbar('haupt'), 'haupt stays alive, hidden');
  await s.zeigen('ueber');
  await s.bereit('ueber');
  await s.schliessenAnfragen('ueber');
  assert.equal(s.seite('ueber'), undefined, 'other windows close');

  await s.zeigen('einstellungen');
  await s.bereit('einstellungen');
  await vorgang('einstellungen', 'fensterFokus');
  // The page goes away while its call is under way, so nothing waits for the call here.
  await s.seite('einstellungen').evaluate(() => {
    import('./js/api.js').then((api) => api.fensterSchliessen());
  });
  await s.abwarten(() => !s.seite('einstellungen'));
  assert.deepEqual(s.kern.fensterProtokoll, [
    { fenster: 'suche', vorgang: 'bereit' },
    { fenster: 'suche', vorgang: 'ziehen' },
    { fenster: 'suche', vorgang: 'verbergen' },
    { fenster: 'einstellungen', vorgang: 'fokussieren' },
    { fenster: 'einstellungen', vorgang: 'schliessen' },
  ]);
});

seitenTest('without a bridge and without the parameter: a fixed error, no sample data', { bruecke: false, tabellen: TABELLEN }, async (s) => {
  s.erlauben(/never/);
  const page = await s.zeigen('ueber');
  await s.bereit('ueber');
  const ergebnis = await page.evaluate(async () => {
    const api = await import('./js/api.js');
    const { fehlerText } = await import('./js/gemeinsam.js');
    const liste = await api.invoke('bausteine_liste').then(
      (w) => ({ w }),
      (f) => ({ text: fehlerText(f) }),
    );
    const abmelden = await api.listen('bausteine-geaendert', () => {});
    await api.fensterVerbergen();
    return { mitApp: api.mitApp(), beispiel: api.beispielModus(), liste, abmelden: typeof abmelden };
  });
  assert.deepEqual(ergebnis, { mitApp: false, beispiel: false, liste: { text: 'Unbekannter Fehler' }, abmelden: 'function' });
  assert.deepEqual(s.kern.protokoll, []);
});

seitenTest('the bridge wins over the sample parameter', { tabellen: TABELLEN }, async (s) => {
  s.kern.befehle.bausteine_liste = () => ({ echt: true });
  const page = await s.zeigen('ueber', { suche: '?beispiel' });
  await s.bereit('ueber');
  assert.deepEqual(await page.evaluate(async () => (await import('./js/api.js')).invoke('bausteine_liste')), { echt: true });
});

seitenTest('sample mode: answers after 30 ms as deep copies, changes raise events', { bruecke: false, tabellen: TABELLEN }, async (s) => {
  const page = await s.zeigen('ueber', { suche: '?beispiel=leer&thema=dunkel' });
  await s.bereit('ueber', { uhrSchieben: true });
  await s.uhr.runFor(100);
  // Starts a command in the page; its answer is read after the test has moved the clock.
  const starten = (name, argumente) =>
    page.evaluate(
      async ([n, a]) => {
        const api = await import('./js/api.js');
        globalThis.antworten ??= {};
        globalThis.antworten[n] = 'offen';
        api.invoke(n, a).then((w) => (globalThis.antworten[n] = w));
      },
      [name, argumente],
    );
  const antwort = (name) => page.evaluate((n) => globalThis.antworten[n], name);

  await page.evaluate(async () => {
    const api = await import('./js/api.js');
    globalThis.ereignisse = [];
    await api.listen('bausteine-geaendert', (e) => globalThis.ereignisse.push(e.payload));
  });
  await starten('bausteine_liste', {});
  await s.uhr.runFor(29);
  assert.equal(await antwort('bausteine_liste'), 'offen', 'not before 30 ms');
  await s.uhr.runFor(1);
  const erste = await antwort('bausteine_liste');
  assert.ok(erste.gruppen.includes('Neu'), 'the state "leer" adds a group without snippets');
  assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-thema')), 'dunkel');

  await page.evaluate(() => globalThis.antworten.bausteine_liste.gruppen.push('nur in der Kopie'));
  await starten('gruppe_anlegen', { name: 'Neu2' });
  await starten('gibt_es_nicht', {});
  await s.uhr.runFor(31);
  assert.equal(await antwort('gruppe_anlegen'), null);
  assert.equal(await antwort('gibt_es_nicht'), null, 'a command without a sample answers null');
  assert.deepEqual(await page.evaluate(() => globalThis.ereignisse), [null]);

  await starten('bausteine_liste', {});
  await s.uhr.runFor(31);
  const zweite = await antwort('bausteine_liste');
  assert.ok(!zweite.gruppen.includes('nur in der Kopie'));
  assert.ok(zweite.gruppen.includes('Neu2'));
});
