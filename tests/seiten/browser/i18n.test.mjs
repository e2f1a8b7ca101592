// The text module in a page: language choice, table loading, lookup order, placeholders and applying texts.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { SkriptKern, Sitzung, seitenTest, umgebung, warteBis } from '../harness.mjs';

const TABELLEN = {
  de: {
    'ueber.fenstertitel': 'Über kerbo',
    'ueber.untertitel': 'Textbausteine per Kürzel',
    gruss: 'Hallo {name}, {rest}',
    'haupt.imFinderZeigen': 'Im Finder zeigen',
    'haupt.imFinderZeigen.win': 'Im Explorer zeigen',
    nurWinDe: 'deutsch ohne win',
    'allgemein.unbekannterFehler': 'Unbekannter Fehler',
  },
  fr: { 'ueber.fenstertitel': 'À propos de kerbo', 'ueber.untertitel': 'Des textes par abréviation' },
  it: { 'ueber.fenstertitel': 'Informazioni su kerbo' },
  en: {
    'ueber.fenstertitel': 'About kerbo',
    'ueber.untertitel': 'Text snippets by abbreviation',
    nurEnglisch: 'only English',
    'nurWinDe.win': 'English Windows wording',
    'allgemein.unbekannterFehler': 'Unknown error',
  },
};

const kern = (sprache) => new SkriptKern({ sprache_wirksam: sprache });

test('language: core answer, else browser language, else English', async () => {
  const faelle = [
    { locale: 'de-CH', antwort: () => 'fr', soll: 'fr' },
    { locale: 'it-CH', antwort: () => 'es', soll: 'it' },
    { locale: 'es-ES', antwort: () => 'es', soll: 'en' },
    { locale: 'fr-FR', antwort: () => { throw 'kaputt'; }, soll: 'fr' },
    { locale: 'de-DE', antwort: () => null, soll: 'de' },
  ];
  const { browser, server } = await umgebung();
  for (const { locale, antwort, soll } of faelle) {
    const s = await Sitzung.oeffnen(browser, server, { kern: kern(antwort), sprache: locale, tabellen: TABELLEN });
    try {
      const page = await s.zeigen('ueber');
      await s.bereit('ueber');
      assert.equal(await page.evaluate(() => document.documentElement.lang), soll, locale);
      assert.equal(await page.title(), TABELLEN[soll]['ueber.fenstertitel'], locale);
      assert.deepEqual(s.offeneFehler(), []);
    } finally {
      await s.beenden();
    }
  }
});

seitenTest('without a bridge the address may choose the language', { bruecke: false, tabellen: TABELLEN }, async (s) => {
  const page = await s.zeigen('ueber', { suche: '?sprache=it' });
  await s.bereit('ueber');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'it');
  assert.equal(await page.title(), 'Informazioni su kerbo');
  // Only the own table and English were asked for.
  assert.deepEqual([...s.tabellenAbrufe].sort(), ['en', 'it']);
});

seitenTest('lookup: .win first, current table then English, then the key', { kern: kern(() => 'de'), tabellen: TABELLEN }, async (s) => {
  const page = await s.zeigen('ueber');
  await s.bereit('ueber');
  const ergebnis = await page.evaluate(async () => {
    const { t } = await import('./js/i18n.js');
    return {
      win: t('haupt.imFinderZeigen'),
      winEnglischVorPlain: t('nurWinDe'),
      englisch: t('nurEnglisch'),
      schluessel: t('gibt.es.nicht'),
      werte: t('gruss', { name: '{rest}', rest: 'da' }),
      ohneWerte: t('gruss'),
    };
  });
  assert.deepEqual(ergebnis, {
    win: 'Im Explorer zeigen',
    winEnglischVorPlain: 'English Windows wording',
    englisch: 'only English',
    schluessel: 'gibt.es.nicht',
    werte: 'Hallo {rest}, da',
    ohneWerte: 'Hallo {name}, {rest}',
  });
});

seitenTest('each table is fetched at most once per page, also across language changes', { kern: new SkriptKern(), tabellen: TABELLEN }, async (s) => {
  let sprache = 'de';
  s.kern.befehle.sprache_wirksam = () => sprache;
  const page = await s.zeigen('ueber');
  await s.bereit('ueber');
  const gezeichnet = [];
  await page.exposeFunction('neuGezeichnet', (code) => gezeichnet.push(code));
  await page.evaluate(async () => {
    const { spracheFolgen } = await import('./js/i18n.js');
    await spracheFolgen((code) => globalThis.neuGezeichnet(code));
  });
  for (const naechste of ['fr', 'fr', 'de', 'fr']) {
    sprache = naechste;
    await s.ereignis('einstellungen-geaendert');
    await page.waitForFunction((c) => document.documentElement.lang === c, naechste);
  }
  assert.equal(await page.title(), 'À propos de kerbo');
  // Called once per change of the code, not on an event that leaves it as it was.
  await warteBis(() => gezeichnet.length >= 3);
  assert.deepEqual(gezeichnet, ['fr', 'de', 'fr']);
  assert.deepEqual([...s.tabellenAbrufe].sort(), ['de', 'en', 'fr']);
});

seitenTest('a missing or broken table behaves as an empty one', { kern: kern(() => 'fr'), tabellen: { ...TABELLEN, fr: 500, en: '{kaputt' } }, async (s) => {
  s.erlauben(/status of 500/);
  const page = await s.zeigen('ueber');
  await s.bereit('ueber');
  assert.equal(await page.title(), 'ueber.fenstertitel');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'fr');
});

seitenTest('anwenden writes texts and attributes under a root', { kern: kern(() => 'de'), tabellen: TABELLEN }, async (s) => {
  const page = await s.zeigen('ueber');
  await s.bereit('ueber');
  const ergebnis = await page.evaluate(async () => {
    const { anwenden } = await import('./js/i18n.js');
    const wurzel = document.createElement('div');
    wurzel.setAttribute('data-i18n', 'ueber.untertitel');
    wurzel.innerHTML =
      '<input data-i18n-attr=" placeholder : gruss ; title:nurEnglisch;aria-label:;:gruss; ; data-x"><span data-i18n="nurEnglisch">alt</span>';
    const draussen = document.createElement('span');
    draussen.setAttribute('data-i18n', 'nurEnglisch');
    document.body.append(draussen);
    const feld = wurzel.querySelector('input');
    anwenden(wurzel.querySelector('input').parentElement.querySelector('input'));
    const nurFeld = { placeholder: feld.getAttribute('placeholder'), title: feld.getAttribute('title') };
    wurzel.innerHTML = '<input data-i18n-attr="placeholder:gruss"><span data-i18n="nurEnglisch">alt</span>';
    anwenden(wurzel);
    const r = {
      nurFeld,
      attribute: [...feld.attributes].map((a) => a.name).sort(),
      wurzel: wurzel.textContent,
      draussen: draussen.textContent,
    };
    draussen.remove();
    return r;
  });
  assert.deepEqual(ergebnis.nurFeld, { placeholder: 'Hallo {name}, {rest}', title: 'only English' });
  assert.ok(!ergebnis.attribute.includes('aria-label'));
  assert.equal(ergebnis.wurzel, 'Textbausteine per Kürzel', 'the root itself is applied too');
  assert.equal(ergebnis.draussen, '', 'elements outside the root are left alone');
});
