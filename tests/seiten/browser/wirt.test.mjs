// The pages against the real core: windows opened by the core at their sizes, the close handler, events, and the
// dispatcher's answers and error texts as the pages receive them.
import assert from 'node:assert/strict';
import { FENSTER, WirtKern, seitenTest } from '../harness.mjs';

const skip = WirtKern.fehlt();
const wirt = (sprache = 'de') => () => new WirtKern({ umgebung: { LANGUAGE: sprache } });

seitenTest('each window is its page at its size, with texts in the core language', { skip, kern: wirt('fr') }, async (s) => {
  const titel = {};
  for (const label of Object.keys(FENSTER)) {
    const page = await s.zeigen(label);
    await s.bereit(label);
    assert.deepEqual(page.viewportSize(), { width: FENSTER[label].breite, height: FENSTER[label].hoehe }, label);
    assert.equal(new URL(page.url()).pathname, `/${FENSTER[label].seite}`);
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'fr', label);
    titel[label] = await page.title();
  }
  assert.equal(titel.haupt, 'kerbo');
  assert.ok(Object.values(titel).every((t) => t && !t.includes('.')), JSON.stringify(titel));
});

seitenTest('closing haupt or suche hides it and keeps its page; other windows are built afresh', { skip, kern: wirt() }, async (s) => {
  for (const label of ['haupt', 'suche', 'ueber']) {
    const page = await s.zeigen(label);
    await s.bereit(label);
    await page.evaluate(() => (globalThis.merker = 'alt'));
    await s.schliessenAnfragen(label);
    const wieder = await s.zeigen(label);
    await s.bereit(label);
    const merker = await wieder.evaluate(() => globalThis.merker ?? 'neu');
    assert.equal(merker, label === 'ueber' ? 'neu' : 'alt', label);
  }
  const lage = await s.kern.meta('lage');
  assert.deepEqual(lage.verstoesse, []);
  assert.deepEqual(
    lage.fensterjournal.filter((v) => v.label === 'ueber').map((v) => v.vorgang),
    ['bauen', 'fokussieren', 'schliessanfrage', 'bauen', 'fokussieren'],
  );
});

seitenTest('events reach every window, hidden ones too; a page hides its own window', { skip, kern: wirt() }, async (s) => {
  for (const label of ['haupt', 'suche']) {
    const page = await s.zeigen(label);
    await s.bereit(label);
    await page.evaluate(async () => {
      const { listen } = await import('./js/api.js');
      globalThis.erhalten = [];
      await listen('status-geaendert', (e) => globalThis.erhalten.push(e.payload));
    });
  }
  await s.seite('suche').evaluate(async () => (await import('./js/api.js')).fensterVerbergen());
  await s.abwarten(() => !s.sichtbar('suche'));
  await s.ereignis('status-geaendert', { pause: true, basis: 'C:\\Ü "x"' });
  for (const label of ['haupt', 'suche']) {
    assert.deepEqual(await s.seite(label).evaluate(() => globalThis.erhalten), [{ pause: true, basis: 'C:\\Ü "x"' }], label);
  }
  const journal = (await s.kern.meta('lage')).fensterjournal;
  assert.deepEqual(journal.at(-1), { vorgang: 'verbergen', label: 'suche', gelungen: true });
});

seitenTest('the dispatcher answers reach the page unchanged', { skip, kern: wirt('it') }, async (s) => {
  const page = await s.zeigen('ueber');
  await s.bereit('ueber');
  const ergebnis = await page.evaluate(async () => {
    const { invoke } = await import('./js/api.js');
    const { fehlerText } = await import('./js/gemeinsam.js');
    const fang = (p) => p.then((w) => ({ w }), (f) => ({ f: fehlerText(f) }));
    return {
      sprache: await fang(invoke('sprache_wirksam')),
      unbekannt: await fang(invoke('status ')),
      argument: await fang(invoke('gruppe_anlegen', { nicht: 'name' })),
      zahl: await fang(invoke('meldung_protokollieren', { art: 'a', titel: 't', zaehler: -1, weg: 'esc' })),
    };
  });
  assert.deepEqual(ergebnis.sprache, { w: 'it' });
  assert.deepEqual(ergebnis.unbekannt, { f: 'Command status  not found' });
  assert.deepEqual(ergebnis.argument, {
    f: 'invalid args `name` for command `gruppe_anlegen`: command gruppe_anlegen missing required key name',
  });
  assert.match(ergebnis.zahl.f, /^invalid args `zaehler` for command `meldung_protokollieren`: /);
});
