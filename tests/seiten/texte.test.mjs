// Checks the four page text tables against each other, against the fixed texts and key families, and against
// the keys that the pages and their scripts use.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { PALETTE, TEXTTEILE, paletteSchluessel, textSchluessel, gruppenSchluessel } from '../../src/js/palette.js';
import { FAMILIEN, LISTE, NUR_ZWILLINGE, VERWEISE, WERTE, ZITATE } from './textsoll.mjs';
import {
  platzhalter,
  schluesselAusMarkup,
  schluesselAusSkript,
  tabelleLesen,
  verweisVorhanden,
} from './texttabellen.mjs';

const SRC = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'src');
const SPRACHEN = ['de', 'fr', 'it', 'en'];
const ERWARTET = [...LISTE, ...paletteSchluessel()];

const tabellen = {};
for (const sprache of SPRACHEN) {
  const text = readFileSync(join(SRC, 'i18n', `${sprache}.json`), 'utf8');
  let paare = null;
  let fehler = null;
  try {
    paare = tabelleLesen(text);
  } catch (e) {
    fehler = e;
  }
  tabellen[sprache] = { paare, fehler, werte: paare && new Map(paare) };
}

// Runs a check per language and key and fails once, listing every finding.
function jedeSprache(pruefen) {
  const funde = [];
  for (const sprache of SPRACHEN) {
    const { werte } = tabellen[sprache];
    assert.ok(werte, `${sprache}.json unreadable`);
    for (const [schluessel, wert] of werte) {
      const fund = pruefen(sprache, schluessel, wert);
      if (fund) funde.push(`${sprache} ${schluessel}: ${fund}`);
    }
  }
  assert.deepEqual(funde, []);
}

const anfuehrung = {
  de: (t) => `«${t}»`,
  it: (t) => `«${t}»`,
  fr: (t) => `«\u00a0${t}\u00a0»`,
  en: (t) => `“${t}”`,
};

test('the table reader keeps the order, decodes escapes and refuses what is not a flat table of texts', () => {
  const faelle = [
    { text: '{}', paare: [] },
    { text: ' {"b": "1", "a": "2"}\n', paare: [['b', '1'], ['a', '2']] },
    { text: '{"x": "\\u00e4\\"\\\\\\n\\ud83d\\ude00"}', paare: [['x', 'ä"\\\n😀']] },
    { text: '{"a": "1", "a": "2"}', fehler: /“a” given twice/ },
    { text: '{"a": 1}', fehler: /value of “a” is not a string/ },
    { text: '{"a": {"b": "c"}}', fehler: /value of “a” is not a string/ },
    { text: '{"a": "1",}', fehler: /a key is not a string/ },
    { text: '{"a": "1"} {}', fehler: /text after the object/ },
    { text: '{"a": "x\ty"}', fehler: /control character/ },
    { text: '{"a": "\\x"}', fehler: /bad escape/ },
    { text: '{"a": "1"', fehler: /expected “}”/ },
    { text: '["a"]', fehler: /expected “{”/ },
  ];
  for (const fall of faelle) {
    if (fall.fehler) assert.throws(() => tabelleLesen(fall.text), fall.fehler, fall.text);
    else assert.deepEqual(tabelleLesen(fall.text), fall.paare, fall.text);
  }
  const zeile = () => tabelleLesen('{\n  "a": "1",\n  "a": "2"\n}');
  assert.throws(zeile, /line 3, column 3/);
});

test('every table is one flat object of texts without a key given twice', () => {
  for (const sprache of SPRACHEN) {
    assert.equal(tabellen[sprache].fehler, null, `${sprache}.json: ${tabellen[sprache].fehler?.message}`);
    const text = readFileSync(join(SRC, 'i18n', `${sprache}.json`), 'utf8');
    assert.deepEqual(Object.entries(JSON.parse(text)), tabellen[sprache].paare, sprache);
  }
});

test('every table holds exactly the expected keys in the expected order', () => {
  assert.equal(LISTE.length, 395);
  assert.equal(ERWARTET.length, 638);
  assert.equal(new Set(ERWARTET).size, ERWARTET.length, 'a key is expected twice');
  for (const sprache of SPRACHEN) {
    const schluessel = tabellen[sprache].paare.map(([k]) => k);
    const fehlend = ERWARTET.filter((k) => !schluessel.includes(k));
    const fremd = schluessel.filter((k) => !ERWARTET.includes(k));
    assert.deepEqual({ fehlend, fremd }, { fehlend: [], fremd: [] }, sprache);
    const erste = schluessel.findIndex((k, i) => k !== ERWARTET[i]);
    assert.equal(erste, -1, `${sprache}: “${schluessel[erste]}” stands where “${ERWARTET[erste]}” belongs`);
  }
});

test('every value is a text with more than blanks', () => {
  jedeSprache((sprache, schluessel, wert) => (wert.trim() === '' ? 'empty' : null));
});

test('a key has the same placeholders in every language, and exactly those it is filled with', () => {
  jedeSprache((sprache, schluessel, wert) => {
    const namen = platzhalter(wert);
    const deutsch = platzhalter(tabellen.de.werte.get(schluessel) ?? '');
    if (String(namen) !== String(deutsch)) return `placeholders {${namen}} where German has {${deutsch}}`;
    if (schluessel.startsWith('palette.')) return null;
    const soll = [...(WERTE[schluessel] ?? [])].sort();
    return String(namen) === String(soll) ? null : `placeholders {${namen}} where the page fills {${soll}}`;
  });
  for (const schluessel of Object.keys(WERTE)) assert.ok(ERWARTET.includes(schluessel), schluessel);
});

test('the fixed texts stand word for word', () => {
  const funde = [];
  for (const [sprache, texte] of Object.entries(ZITATE))
    for (const [schluessel, soll] of Object.entries(texte)) {
      const ist = tabellen[sprache].werte.get(schluessel);
      if (ist !== soll)
        funde.push(`${sprache} ${schluessel}: ${JSON.stringify(ist)} instead of ${JSON.stringify(soll)}`);
    }
  assert.deepEqual(funde, []);
});

test('spelling: no sharp s in German, kerbo in lower case, one kind of quotation marks per language', () => {
  const fremdeZeichen = { de: /["“”„]/, fr: /["“”„]/, it: /["“”„]/, en: /["«»„]/ };
  jedeSprache((sprache, schluessel, wert) => {
    if (sprache === 'de' && wert.includes('ß')) return 'ß';
    if (/Kerbo|KERBO(?!_BASIS)/.test(wert)) return 'product word not in lower case';
    if (fremdeZeichen[sprache].test(wert)) return 'quotation marks of another kind';
    if (/[\p{L}\p{N}]…/u.test(wert)) return 'no blank before “…”';
    return null;
  });
});

test('French sets a no-break space inside guillemets and before the high punctuation', () => {
  jedeSprache((sprache, schluessel, wert) => {
    if (sprache !== 'fr') return null;
    if (/«[^\u00a0]|[^\u00a0]»/.test(wert)) return 'guillemets without no-break spaces';
    if (/ [:;?!](\s|$)/.test(wert)) return 'plain blank before : ; ? or !';
    return null;
  });
});

test('the list joiner keeps its own blanks', () => {
  for (const sprache of SPRACHEN) {
    const und = tabellen[sprache].werte.get('allgemein.und');
    assert.match(und, /^ \S(.*\S)? $/u, sprache);
  }
});

test('texts that name a button use that button’s text in the same language', () => {
  const funde = [];
  for (const sprache of SPRACHEN) {
    const werte = tabellen[sprache].werte;
    for (const [schluessel, genannt] of VERWEISE) {
      const gesucht = anfuehrung[sprache](werte.get(genannt));
      if (!werte.get(schluessel).includes(gesucht)) funde.push(`${sprache} ${schluessel} lacks ${gesucht}`);
    }
  }
  assert.deepEqual(funde, []);
});

test('the palette keys follow the palette table, and the labels are its short forms in every language', () => {
  assert.equal(PALETTE.length, 6);
  assert.equal(PALETTE.reduce((n, g) => n + g.eintraege.length, 0), 47);
  const funde = [];
  for (const sprache of SPRACHEN) {
    const werte = tabellen[sprache].werte;
    for (const { gruppe, eintraege } of PALETTE) {
      if (!werte.has(gruppenSchluessel(gruppe))) funde.push(`${sprache} ${gruppenSchluessel(gruppe)} missing`);
      for (const eintrag of eintraege) {
        for (const teil of TEXTTEILE)
          if (!werte.has(textSchluessel(gruppe, eintrag.eintrag, teil)))
            funde.push(`${sprache} ${textSchluessel(gruppe, eintrag.eintrag, teil)} missing`);
        const label = werte.get(textSchluessel(gruppe, eintrag.eintrag, 'label'));
        if (label !== eintrag.label) funde.push(`${sprache} ${gruppe}.${eintrag.eintrag}: label ${label}`);
      }
    }
  }
  assert.deepEqual(funde, []);
});

test('the key families that pages complete by rule are whole', () => {
  const feldarten = PALETTE.flatMap((g) => g.eintraege).filter((e) => e.art === 'feld').map((e) => e.feldart);
  const regeln = PALETTE.flatMap((g) => g.eintraege).filter((e) => e.art === 'ausloesung').map((e) => e.wert);
  const familien = [
    ...FAMILIEN,
    ['dialog.feld.vorgabe.', feldarten],
    ['editor.ausloesung.', regeln],
    ['palette.gruppe.', PALETTE.map((g) => g.gruppe)],
  ];
  const funde = [];
  for (const sprache of SPRACHEN)
    for (const [stamm, glieder] of familien)
      for (const glied of glieder)
        if (!tabellen[sprache].werte.has(stamm + glied)) funde.push(`${sprache} ${stamm}${glied}`);
  assert.deepEqual(funde, []);
});

test('every Windows wording has its base key, except the keys that exist only as macOS and Windows twins', () => {
  const schluessel = ERWARTET;
  const funde = [];
  for (const k of schluessel) {
    const basis = k.replace(/\.(win|mac)$/, '');
    if (basis === k) continue;
    const zwilling = NUR_ZWILLINGE.includes(basis);
    if (zwilling && schluessel.includes(basis)) funde.push(`${basis} exists beside its twins`);
    if (!zwilling && k.endsWith('.mac')) funde.push(`${k} has no plain form to stand for`);
    if (!zwilling && !schluessel.includes(basis)) funde.push(`${k} without ${basis}`);
  }
  for (const basis of NUR_ZWILLINGE)
    for (const endung of ['.mac', '.win']) if (!schluessel.includes(basis + endung)) funde.push(basis + endung);
  assert.deepEqual(funde, []);
});

test('the key finder sees keys in markup and scripts, and only keys', () => {
  const bekannte = ['haupt.suchen', 'haupt.erkennung.aktiv', 'konto.code.netz', 'dialog.loeschen.titel'];
  const html = `<title data-i18n="haupt.fenstertitel"></title>
    <input data-i18n-attr="placeholder: haupt.suchen ; title:editor.titel;:leer;aria-label:">`;
  assert.deepEqual(schluesselAusMarkup(html), ['haupt.fenstertitel', 'haupt.suchen', 'editor.titel']);
  const js = `
    el('h2', { text: t('haupt.bausteine') });
    const zustand = t("haupt.erkennung." + wort);
    const code = 'konto.code.' + c;
    const falsch = 'dialog.loeschen.titl';
    el('input', { 'data-i18n-attr': 'placeholder:haupt.suchn' });
    document.querySelector('dialog.offen'); fetch('i18n/de.json'); open('suche.html');
    const zeile = \`palette.\${gruppe}.label\`;`;
  assert.deepEqual(schluesselAusSkript(js, bekannte), [
    'haupt.bausteine',
    'haupt.erkennung.',
    'konto.code.',
    'dialog.loeschen.titl',
    'haupt.suchn',
  ]);
  assert.ok(verweisVorhanden('konto.code.', bekannte));
  assert.ok(!verweisVorhanden('dialog.loeschen.titl', bekannte));
});

test('every key that the pages and their scripts use is in the tables', () => {
  const dateien = (ordner, endung) =>
    existsSync(ordner) ? readdirSync(ordner).filter((n) => n.endsWith(endung)).map((n) => join(ordner, n)) : [];
  const funde = [];
  for (const datei of dateien(SRC, '.html'))
    for (const k of schluesselAusMarkup(readFileSync(datei, 'utf8')))
      if (!verweisVorhanden(k, ERWARTET)) funde.push(`${datei}: ${k}`);
  for (const datei of dateien(join(SRC, 'js'), '.js'))
    for (const k of schluesselAusSkript(readFileSync(datei, 'utf8'), ERWARTET))
      if (!verweisVorhanden(k, ERWARTET)) funde.push(`${datei}: ${k}`);
  assert.deepEqual(funde, []);
});
