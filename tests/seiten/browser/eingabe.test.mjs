// The fill-in form as the user meets it: controls per field kind, the focus on the first one, the keys that
// confirm and cancel, the values sent, the empty state, and the redraw after a language change.
import assert from 'node:assert/strict';
import { SkriptKern, seitenTest, warteBis } from '../harness.mjs';

const f = (name, art, vorgabe = '', auswahl = []) => ({ name, art, vorgabe, auswahl });

const FORMULAR = {
  titel: 'Termin <b>bestätigen</b>',
  felder: [
    f('Name', 'input', 'Anna'),
    f('notiz klein', 'multiline', 'Zeile 1'),
    f('Ort', 'choice', 'Bern', ['Zürich', 'Bern']),
    f('PS', 'optional', '1'),
  ],
};

function eingabeKern(formular = FORMULAR) {
  const kern = new SkriptKern({
    eingabe_felder: () => kern.formular,
    eingabe_abschliessen: () => null,
    eingabe_abbrechen: () => null,
  });
  kern.formular = formular;
  return kern;
}

async function oeffnen(s) {
  const page = await s.zeigen('eingabe');
  await s.bereit('eingabe');
  return page;
}

const gesendet = (s) => s.kern.aufrufe('eingabe_abschliessen').map((a) => a.argumente.werte);
const bild = (page) =>
  page.evaluate(() => ({
    titel: document.getElementById('eingabe-titel').textContent,
    etiketten: [...document.querySelectorAll('#eingabe-felder .eingabe-name')].map((e) => [
      e.tagName,
      e.textContent,
      getComputedStyle(e).textTransform,
    ]),
    steuer: [...document.querySelectorAll('#eingabe-felder [data-feld]')].map((e) => ({
      id: e.id,
      tag: e.tagName,
      feld: e.dataset.feld,
      wert: e.getAttribute('role') === 'switch' ? e.getAttribute('aria-checked') : e.value,
      zeilen: e.getAttribute('rows'),
      rechtschreibung: e.getAttribute('spellcheck'),
      optionen: e.tagName === 'SELECT' ? [...e.options].map((o) => o.value) : undefined,
      typ: e.getAttribute('type'),
    })),
    fokus: document.activeElement?.id,
    leer: !document.getElementById('eingabe-leer').hidden,
    okAus: document.getElementById('eingabe-ok').disabled,
    hilfe: document.getElementById('eingabe-hilfe').textContent,
    i18n: [...document.querySelectorAll('#eingabe-titel, #eingabe-hilfe, #eingabe-felder *')].filter((e) => e.hasAttribute('data-i18n')).length,
  }));

seitenTest('the form: one control per field kind, labels exactly the names, the first control focused', { kern: eingabeKern }, async (s) => {
  const page = await oeffnen(s);
  const ist = await bild(page);
  assert.equal(ist.titel, 'Angaben für Termin <b>bestätigen</b>');
  assert.deepEqual(ist.etiketten, [
    ['LABEL', 'Name', 'none'],
    ['LABEL', 'notiz klein', 'none'],
    ['LABEL', 'Ort', 'none'],
    ['SPAN', 'PS', 'none'],
  ]);
  assert.deepEqual(
    ist.steuer.map(({ id, tag, feld, wert, zeilen, rechtschreibung, optionen, typ }) => [id, tag, feld, wert, zeilen, rechtschreibung, optionen, typ]),
    [
      ['feld-0', 'INPUT', 'Name', 'Anna', null, 'false', undefined, 'text'],
      ['feld-1', 'TEXTAREA', 'notiz klein', 'Zeile 1', '4', null, undefined, null],
      ['feld-2', 'SELECT', 'Ort', 'Bern', null, null, ['Zürich', 'Bern'], null],
      ['feld-3', 'BUTTON', 'PS', 'true', null, null, undefined, 'button'],
    ],
  );
  assert.equal(await page.locator('#feld-3').textContent(), 'PSeinsetzen');
  assert.equal(ist.fokus, 'feld-0');
  assert.deepEqual([ist.leer, ist.okAus, ist.i18n], [false, false, 0]);
  assert.equal(ist.hilfe, 'Enter bestätigt, Esc bricht ab. In mehrzeiligen Feldern bestätigt Strg+Enter.');
  const form = await page.evaluate(() => {
    const e = document.getElementById('eingabe-form');
    return [e.noValidate, e.getAttribute('autocomplete'), [...e.querySelectorAll('[type="submit"]')].map((k) => k.id)];
  });
  assert.deepEqual(form, [true, 'off', ['eingabe-ok']]);
});

seitenTest('initial values and focus for other forms', { kern: eingabeKern }, async (s) => {
  const faelle = [
    { felder: [f('Wahl', 'choice', '', ['a', 'b'])], werte: ['a'], fokus: 'feld-0' },
    { felder: [f('Wahl', 'choice', '', [])], werte: [''], fokus: 'feld-0' },
    { felder: [f('x', 'datum', 'heute')], werte: ['heute'], fokus: 'feld-0', tags: ['INPUT'] },
    { felder: [f('Zusatz', 'optional', '1'), f('Name', 'input')], werte: ['true', ''], fokus: 'feld-0' },
    { felder: [], werte: [], fokus: 'eingabe-ok', hilfe: 'Enter bestätigt, Esc bricht ab.' },
  ];
  const page = await oeffnen(s);
  for (const fall of faelle) {
    s.kern.formular = { titel: 'T', felder: fall.felder };
    await s.ereignis('eingabe-geoeffnet');
    await s.bereit('eingabe');
    const ist = await bild(page);
    const titel = JSON.stringify(fall.felder);
    assert.deepEqual(ist.steuer.map((x) => x.wert), fall.werte, titel);
    assert.equal(ist.fokus, fall.fokus, titel);
    if (fall.tags) assert.deepEqual(ist.steuer.map((x) => x.tag), fall.tags, titel);
    if (fall.hilfe) assert.equal(ist.hilfe, fall.hilfe, titel);
    assert.equal(ist.leer, fall.felder.length === 0, titel);
  }
});

// Each case: what the user does on a fresh copy of the form, and the values then sent (nothing when null).
const ABLAEUFE = [
  { name: 'Enter in a text field', schritte: [['fill', '#feld-0', 'Bea'], ['press', 'Enter']], werte: { Name: 'Bea', 'notiz klein': 'Zeile 1', Ort: 'Bern', PS: '1' } },
  { name: 'the Einsetzen button', schritte: [['click', '#feld-3'], ['click', '#eingabe-ok']], werte: { Name: 'Anna', 'notiz klein': 'Zeile 1', Ort: 'Bern', PS: '0' } },
  { name: 'Space flips a switch, Enter on it confirms without flipping', schritte: [['focus', '#feld-3'], ['press', ' '], ['press', ' '], ['press', ' '], ['press', 'Enter']], werte: { Name: 'Anna', 'notiz klein': 'Zeile 1', Ort: 'Bern', PS: '0' } },
  { name: 'plain Enter in the text area is a line break', schritte: [['focus', '#feld-1'], ['press', 'End'], ['press', 'Enter'], ['type', 'Zeile 2']], werte: null },
  { name: 'Ctrl+Enter in the text area confirms', schritte: [['focus', '#feld-1'], ['press', 'End'], ['press', 'Enter'], ['type', 'Zeile 2'], ['press', 'Control+Enter']], werte: { Name: 'Anna', 'notiz klein': 'Zeile 1\nZeile 2', Ort: 'Bern', PS: '1' } },
  { name: 'Cmd+Enter in the text area confirms', schritte: [['focus', '#feld-1'], ['press', 'Meta+Enter']], werte: { Name: 'Anna', 'notiz klein': 'Zeile 1', Ort: 'Bern', PS: '1' } },
  { name: 'a choice changed', schritte: [['select', '#feld-2', 'Zürich'], ['click', '#eingabe-ok']], werte: { Name: 'Anna', 'notiz klein': 'Zeile 1', Ort: 'Zürich', PS: '1' } },
  { name: 'two clicks on the switch', schritte: [['click', '#feld-3'], ['click', '#feld-3'], ['click', '#eingabe-ok']], werte: { Name: 'Anna', 'notiz klein': 'Zeile 1', Ort: 'Bern', PS: '1' } },
];

seitenTest('confirming sends every value once; the form is then forgotten', { kern: eingabeKern }, async (s) => {
  const page = await oeffnen(s);
  for (const { name, schritte, werte } of ABLAEUFE) {
    s.kern.protokoll.length = 0;
    await s.ereignis('eingabe-geoeffnet');
    await s.bereit('eingabe');
    for (const [was, wo, wert] of schritte) {
      if (was === 'press') await page.keyboard.press(wo);
      else if (was === 'type') await page.keyboard.type(wo);
      else if (was === 'fill') await page.fill(wo, wert);
      else if (was === 'select') await page.selectOption(wo, wert);
      else await page[was](wo);
    }
    await s.bereit('eingabe');
    assert.deepEqual(gesendet(s), werte === null ? [] : [werte], name);
    if (werte === null) continue;
    await page.keyboard.press('Enter');
    await page.click('#eingabe-ok', { force: true }).catch(() => {});
    await s.bereit('eingabe');
    assert.equal(gesendet(s).length, 1, `${name}: a second confirm sends nothing`);
  }
});

seitenTest('a later control with the same name wins; odd names are plain fields', { kern: eingabeKern }, async (s) => {
  s.kern.formular = { titel: 'T', felder: [f('x', 'input', 'eins'), f('__proto__', 'input', 'p'), f('x', 'optional', '1')] };
  const page = await oeffnen(s);
  await page.click('#eingabe-ok');
  await s.bereit('eingabe');
  assert.deepEqual(gesendet(s), [JSON.parse('{"x":"1","__proto__":"p"}')]);
});

seitenTest('Esc cancels anywhere, also without a form; nothing is confirmed after it', { kern: eingabeKern }, async (s) => {
  const page = await oeffnen(s);
  await page.focus('#feld-2');
  await page.keyboard.press('Escape');
  await s.bereit('eingabe');
  await page.keyboard.press('Enter');
  await s.bereit('eingabe');
  s.kern.formular = null;
  await s.ereignis('eingabe-geoeffnet');
  await s.bereit('eingabe');
  await page.keyboard.press('Escape');
  await page.click('#eingabe-abbrechen');
  await s.bereit('eingabe');
  assert.equal(s.kern.aufrufe('eingabe_abbrechen').length, 3);
  assert.deepEqual(gesendet(s), []);
});

seitenTest('the page tells the program it is ready for keys only once a new form is drawn and focused', { kern: eingabeKern }, async (s) => {
  const page = await oeffnen(s);
  const bereit = () => s.kern.fensterProtokoll.filter((v) => v.vorgang === 'bereit').length;
  assert.equal(bereit(), 1);
  let antworten;
  s.kern.befehle.eingabe_felder = () => new Promise((fertig) => (antworten = fertig));
  await s.ereignis('eingabe-geoeffnet');
  await warteBis(() => antworten !== undefined);
  assert.equal(bereit(), 1, 'not while the form is asked for');
  antworten({ titel: 'Neu', felder: [f('Wer', 'input')] });
  await s.bereit('eingabe');
  assert.equal(bereit(), 2);
  const ist = await bild(page);
  assert.deepEqual([ist.titel, ist.fokus], ['Angaben für Neu', 'feld-0']);
});

seitenTest('without a form: the empty text, a disabled Einsetzen, and Enter submits nothing', { kern: eingabeKern }, async (s) => {
  for (const formular of [null, 'kaputt']) {
    s.kern.befehle.eingabe_felder = () => {
      if (formular === 'kaputt') throw 'nicht lesbar';
      return formular;
    };
    const page = await oeffnen(s);
    await s.ereignis('eingabe-geoeffnet');
    await s.bereit('eingabe');
    const ist = await bild(page);
    assert.deepEqual([ist.titel, ist.leer, ist.okAus, ist.steuer], ['kerbo Eingabe', true, true, []], String(formular));
    await page.keyboard.press('Enter');
    await s.bereit('eingabe');
    assert.deepEqual(gesendet(s), []);
  }
});

seitenTest('a language change redraws from the remembered answer with the initial values', { kern: eingabeKern }, async (s) => {
  const page = await oeffnen(s);
  await page.fill('#feld-0', 'geändert');
  await page.click('#feld-3');
  const vorher = s.kern.aufrufe('eingabe_felder').length;
  s.kern.befehle.sprache_wirksam = () => 'en';
  await s.ereignis('einstellungen-geaendert');
  await s.bereit('eingabe');
  const ist = await bild(page);
  assert.equal(ist.titel, 'Details for Termin <b>bestätigen</b>');
  assert.deepEqual(ist.steuer.map((x) => x.wert), ['Anna', 'Zeile 1', 'Bern', 'true']);
  assert.equal(await page.locator('#feld-3').textContent(), 'PSinsert');
  assert.equal(ist.hilfe, 'Enter confirms, Esc cancels. In multi-line fields, Ctrl+Enter confirms.');
  assert.equal(s.kern.aufrufe('eingabe_felder').length, vorher, 'the form is not asked again');
});

// The form by keyboard alone, with one field of every kind: Tab walks the controls in page order and then the two
// buttons; from each control its confirming key (Enter, Ctrl+Enter in the text area) sends the values, and Esc
// cancels. On the way the user types into the first field and, when on the choice, moves it with Down twice.
const ALLE_ARTEN = {
  titel: 'T',
  felder: [f('Name', 'input'), f('Text', 'multiline'), f('Gruss', 'choice', '', ['A', 'B', 'C']), f('Anhang', 'optional'), f('Tag', 'datum', 'heute')],
};

seitenTest('by keyboard alone: Tab through every field kind; Enter confirms from each, Esc cancels', { kern: () => eingabeKern(ALLE_ARTEN) }, async (s) => {
  const page = await oeffnen(s);
  const fokus = () => page.evaluate(() => document.activeElement?.id);
  const ids = ALLE_ARTEN.felder.map((_, i) => `feld-${i}`);
  const reihe = [await fokus()];
  for (let i = 0; i <= ids.length; i++) {
    await page.keyboard.press('Tab');
    reihe.push(await fokus());
  }
  assert.deepEqual(reihe, [...ids, 'eingabe-abbrechen', 'eingabe-ok']);
  for (const [i, { art }] of ALLE_ARTEN.felder.entries()) {
    for (const taste of ['bestaetigen', 'Escape']) {
      const fall = `${art}: ${taste}`;
      s.kern.protokoll.length = 0;
      await s.ereignis('eingabe-geoeffnet');
      await s.bereit('eingabe');
      await page.keyboard.type('Bea');
      for (let k = 0; k < i; k++) await page.keyboard.press('Tab');
      assert.equal(await fokus(), ids[i], fall);
      if (art === 'choice') {
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('ArrowDown');
      }
      if (taste === 'Escape') await page.keyboard.press('Escape');
      else await page.keyboard.press(art === 'multiline' ? 'Control+Enter' : 'Enter');
      await s.bereit('eingabe');
      const gewaehlt = art === 'choice' ? 'C' : 'A';
      assert.deepEqual(gesendet(s), taste === 'Escape' ? [] : [{ Name: 'Bea', Text: '', Gruss: gewaehlt, Anhang: '1', Tag: 'heute' }], fall);
      assert.equal(s.kern.aufrufe('eingabe_abbrechen').length, taste === 'Escape' ? 1 : 0, fall);
    }
  }
});
