// The search popup as the user meets it: typing with the delay, only the newest answer drawn, arrow keys that
// leave the caret alone, Enter and clicks that insert, Esc that only hides, and the reset on every opening.
import assert from 'node:assert/strict';
import { SkriptKern, seitenTest, warteBis } from '../harness.mjs';

const b = (id, titel, kuerzel, inhalt = `Text von ${titel}`) => ({
  id,
  gruppe: id.split('/')[0],
  titel,
  kuerzel,
  aktiv: true,
  schreibung: 'sensitive',
  typ: 'plain',
  ausloesung: 'immediate',
  inhalt,
  pfad: `/tmp/kerbo/${id}`,
});

const BESTAND = [
  b('Allgemein/gruss.md', 'Gruss', ';mfg', 'Freundliche Grüsse\nAnna'),
  b('Allgemein/adresse.md', 'Adresse', ';adr'),
  b('Briefe/absage.md', 'Absage', null),
  b('Briefe/abc.md', 'Abc-Liste', ';abc'),
];

// A core whose search finds the snippets whose title holds the text, ignoring case, in stock order.
function suchKern(bestand = BESTAND, mehr = {}) {
  return new SkriptKern({
    suchen: ({ text }) => bestand.filter((x) => x.titel.toLowerCase().includes(text.toLowerCase())),
    aus_suche_einsetzen: () => null,
    ...mehr,
  });
}

async function oeffnen(s) {
  const page = await s.zeigen('suche');
  await s.bereit('suche');
  return page;
}

const texte = (s) => s.kern.aufrufe('suchen').map((a) => a.argumente.text);
const eingesetzt = (s) => s.kern.aufrufe('aus_suche_einsetzen').map((a) => a.argumente.id);
const bild = (page) =>
  page.evaluate(() => {
    const feld = document.getElementById('suchfeld');
    return {
      zeilen: [...document.querySelectorAll('#treffer .treffer')].map((z) => z.querySelector('.treffer-titel').textContent),
      gewaehlt: [...document.querySelectorAll('#treffer .gewaehlt-baustein')].map((z) => z.id),
      ausgewaehlt: [...document.querySelectorAll('#treffer [aria-selected="true"]')].map((z) => z.id),
      aktiv: feld.getAttribute('aria-activedescendant'),
      offen: feld.getAttribute('aria-expanded'),
      listeVersteckt: document.getElementById('treffer').hidden,
      leerVersteckt: document.getElementById('kein-treffer').hidden,
      ansage: document.getElementById('suche-status').textContent,
      fokus: document.activeElement?.id,
      wert: feld.value,
      caret: [feld.selectionStart, feld.selectionEnd],
    };
  });

seitenTest('typing within the delay sends one search for the whole text, as typed', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  assert.deepEqual(texte(s), [''], 'the reset on load searches at once');
  for (const z of ['a', 'b', ' ']) {
    await page.keyboard.type(z);
    await s.uhr.runFor(79);
  }
  await s.bereit('suche');
  assert.deepEqual(texte(s), ['']);
  await s.uhr.runFor(1);
  await s.bereit('suche');
  assert.deepEqual(texte(s), ['', 'ab '], 'not trimmed');
});

seitenTest('only the newest answer is drawn; a late answer of an older search is dropped', { kern: suchKern }, async (s) => {
  const langsam = {};
  const alt = s.kern.befehle.suchen;
  s.kern.befehle.suchen = (a) =>
    a.text === 'ab' ? new Promise((fertig) => (langsam.los = () => fertig(alt(a)))) : alt(a);
  const page = await oeffnen(s);
  await page.keyboard.type('ab');
  await s.uhr.runFor(80);
  await page.keyboard.type('c');
  await s.uhr.runFor(80);
  await warteBis(async () => (await bild(page)).zeilen.length === 1);
  assert.deepEqual((await bild(page)).zeilen, ['Abc-Liste']);
  langsam.los();
  await s.bereit('suche');
  assert.deepEqual((await bild(page)).zeilen, ['Abc-Liste']);
  assert.deepEqual(texte(s), ['', 'ab', 'abc']);
});

seitenTest('Up and Down move the selection between the ends and never the caret', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  await page.keyboard.type('s');
  await s.uhr.runFor(80);
  await s.bereit('suche');
  await page.keyboard.press('ArrowLeft');
  const faelle = [
    { tasten: [], soll: 0 },
    { tasten: ['ArrowDown'], soll: 1 },
    { tasten: ['ArrowDown', 'ArrowDown', 'ArrowDown'], soll: 3 },
    { tasten: ['ArrowUp'], soll: 2 },
    { tasten: ['ArrowUp', 'ArrowUp', 'ArrowUp'], soll: 0 },
  ];
  assert.deepEqual((await bild(page)).zeilen, ['Gruss', 'Adresse', 'Absage', 'Abc-Liste']);
  for (const { tasten, soll } of faelle) {
    for (const taste of tasten) await page.keyboard.press(taste);
    const ist = await bild(page);
    assert.deepEqual(
      [ist.gewaehlt, ist.ausgewaehlt, ist.aktiv, ist.caret],
      [[`treffer-${soll}`], [`treffer-${soll}`], `treffer-${soll}`, [0, 0]],
      tasten.join(' '),
    );
  }
});

seitenTest('without hits the list hides, the empty text shows and the arrows stay the caret’s', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  await page.keyboard.type('xyz');
  await s.uhr.runFor(80);
  await s.bereit('suche');
  await page.keyboard.press('ArrowUp');
  const ist = await bild(page);
  assert.deepEqual(
    [ist.zeilen, ist.listeVersteckt, ist.leerVersteckt, ist.offen, ist.aktiv, ist.caret],
    [[], true, false, 'false', null, [0, 0]],
  );
});

seitenTest('the live region counts the hits', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  const faelle = [
    { text: 'ab', soll: '2 Treffer' },
    { text: 'abc', soll: '1 Treffer' },
    { text: 'abcx', soll: 'Kein Treffer' },
    { text: '', soll: '4 Treffer' },
  ];
  for (const { text, soll } of faelle) {
    await page.fill('#suchfeld', text);
    await s.uhr.runFor(80);
    await s.bereit('suche');
    assert.equal((await bild(page)).ansage, soll, text);
  }
});

seitenTest('Enter right after typing inserts the first hit of the new text', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.type('ab');
  await s.uhr.runFor(80);
  await s.bereit('suche');
  await page.keyboard.type('c');
  await s.uhr.runFor(20);
  await page.keyboard.press('Enter');
  await s.bereit('suche');
  assert.deepEqual(texte(s), ['', 'ab', 'abc']);
  assert.deepEqual(eingesetzt(s), ['Briefe/abc.md']);
  await s.uhr.runFor(200);
  await s.bereit('suche');
  assert.deepEqual(texte(s), ['', 'ab', 'abc'], 'the cut-short delay does not search again');
});

seitenTest('Enter while the answer is still out waits for it; a second Enter adds nothing', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  const alt = s.kern.befehle.suchen;
  const wartend = {};
  s.kern.befehle.suchen = (a) => new Promise((fertig) => (wartend.los = () => fertig(alt(a))));
  await page.keyboard.type('adr');
  await s.uhr.runFor(80);
  await warteBis(() => wartend.los);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  assert.deepEqual(eingesetzt(s), []);
  wartend.los();
  await s.bereit('suche');
  assert.deepEqual(eingesetzt(s), ['Allgemein/adresse.md']);
});

seitenTest('Enter with a selection inserts that hit', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await s.bereit('suche');
  assert.deepEqual(eingesetzt(s), ['Briefe/absage.md']);
});

seitenTest('a click inserts its row and the field keeps the focus', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  await page.click('#treffer-3 .treffer-inhalt');
  await s.bereit('suche');
  assert.deepEqual(eingesetzt(s), ['Briefe/abc.md']);
  assert.equal((await bild(page)).fokus, 'suchfeld');
});

seitenTest('Esc hides the window and sends nothing', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  const vorher = s.kern.protokoll.length;
  await page.keyboard.press('Escape');
  await s.abwarten(() => !s.sichtbar('suche'));
  assert.deepEqual(s.kern.protokoll.slice(vorher), []);
  assert.deepEqual(s.kern.fensterProtokoll, [
    { fenster: 'suche', vorgang: 'bereit' },
    { fenster: 'suche', vorgang: 'verbergen' },
  ]);
});

seitenTest('each opening resets: an empty field, the focus, a search for the empty text', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  await page.keyboard.type('abc');
  await s.uhr.runFor(80);
  await s.bereit('suche');
  await page.keyboard.press('Escape');
  await page.evaluate(() => document.activeElement.blur());
  await s.ereignis('suche-geoeffnet');
  await s.bereit('suche');
  const ist = await bild(page);
  assert.deepEqual([ist.wert, ist.fokus, ist.zeilen.length, ist.gewaehlt], ['', 'suchfeld', 4, ['treffer-0']]);
  assert.deepEqual(texte(s), ['', 'abc', '']);
});

seitenTest('the page tells the program it is ready for keys once on load and after every reset', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  const bereit = () => s.kern.fensterProtokoll.filter((v) => v.vorgang === 'bereit').length;
  assert.equal(bereit(), 1);
  await page.keyboard.type('abc');
  await s.ereignis('suche-geoeffnet');
  await s.bereit('suche');
  assert.equal(bereit(), 2);
  assert.deepEqual(await page.evaluate(() => [document.activeElement?.id, document.activeElement?.value]), ['suchfeld', '']);
});

seitenTest('the field takes the focus whenever the window gains it', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  const fokus = await page.evaluate(() => {
    document.activeElement.blur();
    const vorher = document.activeElement?.id;
    globalThis.dispatchEvent(new FocusEvent('focus'));
    return [vorher, document.activeElement?.id];
  });
  assert.deepEqual(fokus, ['', 'suchfeld']);
});

seitenTest('changed snippets search again with the text in the field', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  await page.keyboard.type('gru');
  await s.uhr.runFor(80);
  await s.bereit('suche');
  await s.ereignis('bausteine-geaendert');
  await s.bereit('suche');
  assert.deepEqual(texte(s), ['', 'gru', 'gru']);
});

seitenTest('a row: title, abbreviation chip, group, and the content as one line of at most 90 characters', async (s) => {
  const lang = `${'Zeile eins\n\n  Zeile\tzwei '.repeat(8)}${'x'.repeat(40)}`;
  const grenze = `${'a'.repeat(89)}😀😀 Ende`;
  const bestand = [
    b('G/lang.md', 'Lang', ';l', lang),
    b('G/grenze.md', 'Grenze', null, grenze),
    b('G/kurz.md', '<b>Kurz</b>', '<i>', '  kurz\n'),
    b('G/genau.md', 'Genau', ';g', 'y'.repeat(90)),
  ];
  s.kern.befehle.suchen = () => bestand;
  const page = await oeffnen(s);
  const zeilen = await page.evaluate(() =>
    [...document.querySelectorAll('.treffer')].map((z) => ({
      titel: z.querySelector('.treffer-titel').textContent,
      chip: z.querySelector('.chip-kuerzel')?.textContent ?? null,
      gruppe: z.querySelector('.treffer-gruppe').textContent,
      inhalt: z.querySelector('.treffer-inhalt').textContent,
      html: z.querySelector('.treffer-titel').innerHTML,
      rolle: z.getAttribute('role'),
    })),
  );
  const einzeilig = lang.replace(/\s+/g, ' ').trim();
  assert.equal(zeilen[0].inhalt, `${einzeilig.slice(0, 90)} …`);
  assert.equal([...zeilen[0].inhalt].length, 92);
  assert.equal(zeilen[1].inhalt, `${'a'.repeat(89)}😀 …`, 'a pair is never cut in half');
  assert.deepEqual(zeilen[2], { titel: '<b>Kurz</b>', chip: '<i>', gruppe: 'G', inhalt: 'kurz', html: '&lt;b&gt;Kurz&lt;/b&gt;', rolle: 'option' });
  assert.equal(zeilen[3].inhalt, 'y'.repeat(90));
  assert.equal(zeilen[1].chip, null);
});

seitenTest('failures: a failed search keeps the hits, a failed insert keeps the window; both are told', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  s.kern.befehle.suchen = () => {
    throw 'Suche kaputt';
  };
  s.kern.befehle.aus_suche_einsetzen = () => {
    throw 'Baustein nicht gefunden';
  };
  await page.keyboard.type('q');
  await s.uhr.runFor(80);
  await s.bereit('suche');
  let ist = await bild(page);
  assert.deepEqual([ist.zeilen.length, ist.ansage], [4, 'Suche kaputt']);
  await page.keyboard.press('Enter');
  await s.bereit('suche');
  ist = await bild(page);
  assert.equal(ist.ansage, 'Baustein nicht gefunden');
  assert.ok(s.sichtbar('suche'));
});

seitenTest('the header drags the frameless window with the main button only', { kern: suchKern }, async (s) => {
  const page = await oeffnen(s);
  await page.click('.suche-kopf .etikett', { button: 'right' });
  await page.click('.suche-kopf .etikett');
  await s.bereit('suche');
  assert.deepEqual(s.kern.fensterProtokoll, [
    { fenster: 'suche', vorgang: 'bereit' },
    { fenster: 'suche', vorgang: 'ziehen' },
  ]);
  assert.equal((await bild(page)).fokus, 'suchfeld');
});
