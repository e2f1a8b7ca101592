// The pure helpers of the shared page module and the text module, outside a page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { einstellungsWerte, pfadKurz } from '../../../src/js/gemeinsam.js';
import { platzhalterFuellen } from '../../../src/js/i18n.js';

const FELDER = [
  'basisordner',
  'tastenkombination',
  'autostart',
  'thema',
  'sprache',
  'protokoll',
  'warten_ms',
  'erster_start_erledigt',
  'abgleich_selbst',
  'aktualisierung',
];

test('settings record: always all ten fields in order, with the defaults', () => {
  const faelle = [
    {
      name: 'empty object',
      ein: {},
      aus: {
        basisordner: null,
        tastenkombination: undefined,
        autostart: false,
        thema: undefined,
        sprache: 'system',
        protokoll: null,
        warten_ms: NaN,
        erster_start_erledigt: false,
        abgleich_selbst: true,
        aktualisierung: 'taeglich',
      },
    },
    {
      name: 'a full view with extra members',
      ein: {
        basisordner: '/x',
        tastenkombination: 'Alt+K',
        autostart: 1,
        thema: 'dunkel',
        protokoll: false,
        warten_ms: '350',
        erster_start_erledigt: 'ja',
        sprache: 'fr',
        abgleich_selbst: false,
        aktualisierung: 'manuell',
        sprache_wirksam: 'fr',
        warten_min: 50,
      },
      aus: {
        basisordner: '/x',
        tastenkombination: 'Alt+K',
        autostart: true,
        thema: 'dunkel',
        sprache: 'fr',
        protokoll: false,
        warten_ms: 350,
        erster_start_erledigt: true,
        abgleich_selbst: false,
        aktualisierung: 'manuell',
      },
    },
    {
      name: 'unknown update word, sync only off when exactly false',
      ein: { aktualisierung: 'stuendlich', abgleich_selbst: 0, warten_ms: 200 },
      aus: { aktualisierung: 'taeglich', abgleich_selbst: true, warten_ms: 200 },
    },
    { name: 'woechentlich stays', ein: { aktualisierung: 'woechentlich' }, aus: { aktualisierung: 'woechentlich' } },
    { name: 'null sprache becomes system', ein: { sprache: null }, aus: { sprache: 'system' } },
  ];
  for (const { name, ein, aus } of faelle) {
    const werte = einstellungsWerte(ein);
    assert.deepEqual(Object.keys(werte), FELDER, name);
    for (const [feld, soll] of Object.entries(aus)) assert.deepEqual(werte[feld], soll, `${name}: ${feld}`);
  }
});

test('placeholders are filled in one pass; unknown ones stay', () => {
  const faelle = [
    ['{anzahl}×', { anzahl: 2 }, '2×'],
    ['{anzahl} Treffer', {}, '{anzahl} Treffer'],
    ['{a} und {b}', { a: '{b}', b: 'B' }, '{b} und B'],
    ['«{titel}»: {grund}', { titel: '{grund}', grund: '$& $1' }, '«{grund}»: $& $1'],
    ['{x}{x}', { x: 'y' }, 'yy'],
    ['{toString} {constructor}', {}, '{toString} {constructor}'],
    ['{ a } {a-b} {}', { a: 1 }, '{ a } {a-b} {}'],
    ['{n}', { n: 0 }, '0'],
    ['{n}', { n: false }, 'false'],
    ['{n}', { n: undefined }, '{n}'],
    ['{n}', null, '{n}'],
    ['Version {version} ({build}, {architektur})', { version: '0.2.0', build: 'Download', architektur: 'x86_64' }, 'Version 0.2.0 (Download, x86_64)'],
  ];
  for (const [text, werte, soll] of faelle) assert.equal(platzhalterFuellen(text, werte), soll, text);
});

test('short path: only a leading macOS home becomes ~', () => {
  const faelle = [
    ['/Users/anna/kerbo', '~/kerbo'],
    ['/Users/anna', '~'],
    ['/Users/', '/Users/'],
    ['/home/anna/kerbo', '/home/anna/kerbo'],
    ['C:\\Users\\anna\\kerbo', 'C:\\Users\\anna\\kerbo'],
    ['/data/Users/anna', '/data/Users/anna'],
    [null, ''],
  ];
  for (const [ein, aus] of faelle) assert.equal(pfadKurz(ein), aus, String(ein));
});
