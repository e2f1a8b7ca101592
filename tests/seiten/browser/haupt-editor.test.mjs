// The snippet editor against the real core: what it writes, checked as the files on disk; the save chain and its
// timing; failed saves; the conflict check and the leave check; reconciling after changes on disk; deleting; the
// options row; the preview and file cards; the texts after a change of language.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { WirtKern, seitenTest, warteBis } from '../harness.mjs';
import {
  alleDateien,
  antwort,
  aufPlatte,
  basis,
  hauptOeffnen,
  kern,
  lesen,
  listenStand,
  md,
  meldungsStand,
  schritte,
  ticken,
} from './haupt-hilfe.mjs';

const skip = WirtKern.fehlt();

const GRUSS = md({ titel: 'Gruss', kuerzel: 'mfg', inhalt: 'Freundliche Grüsse' });
const BESTAND = {
  'Allgemein/gruss.md': GRUSS,
  'Allgemein/termin.md': md({ titel: 'Termin', kuerzel: 'ter', inhalt: 'Guten Tag {input:Name}' }),
};
const gruss = '[data-id="Allgemein/gruss.md"]';

const FAELLE = [
  {
    name: 'a new snippet is written 600 ms after the last key once it has a title and an abbreviation',
    schritte: [
      { klick: '#neuer-baustein' },
      { tippen: ['#titel', 'Grüsse an alle'] },
      { tippen: ['#kuerzel', ' ;gr '] },
      { tippen: ['#inhalt', 'Hallo{enter}\nWelt'] },
      { uhr: 599 },
      { dateien: { 'Allgemein/gruesse-an-alle.md': undefined } },
      { uhr: 1 },
    ],
    neu: { 'Allgemein/gruesse-an-alle.md': md({ titel: 'Grüsse an alle', kuerzel: ';gr', inhalt: 'Hallo{enter}\nWelt' }) },
  },
  {
    name: 'a new snippet with only a title waits, and is written when the user leaves it',
    schritte: [
      { klick: '#neuer-baustein' },
      { tippen: ['#titel', 'Nur Titel'] },
      { tippen: ['#inhalt', 'Text'] },
      { uhr: 5000 },
      { dateien: { 'Allgemein/nur-titel.md': undefined } },
      { klick: gruss },
    ],
    neu: { 'Allgemein/nur-titel.md': md({ titel: 'Nur Titel', inhalt: 'Text' }) },
  },
  {
    name: '“Speichern” writes a new snippet even without a title',
    schritte: [{ klick: '#neuer-baustein' }, { klick: '#speichern' }],
    neu: { 'Allgemein/baustein.md': md({ titel: 'Ohne Titel' }) },
  },
  {
    name: 'an untouched new snippet is dropped when the user leaves it',
    schritte: [{ klick: '#neuer-baustein' }, { tippen: ['#inhalt', 'ohne Titel'] }, { uhr: 1000 }, { klick: gruss }],
    neu: {},
  },
  {
    name: 'an edited snippet keeps its file name when its title changes',
    schritte: [
      { klick: gruss },
      { fuellen: ['#titel', 'Gruss neu'] },
      { tippen: ['#inhalt', ' und tschüss'] },
      { uhr: 600 },
    ],
    neu: { 'Allgemein/gruss.md': md({ titel: 'Gruss neu', kuerzel: 'mfg', inhalt: 'Freundliche Grüsse und tschüss' }) },
  },
  {
    name: 'case and trigger rules and the active switch reach the front matter',
    schritte: [
      { klick: gruss },
      { wahl: ['schreibung', 'adaptive'] },
      { klick: '#aktiv' },
      { uhr: 600 },
      { dateien: { 'Allgemein/gruss.md': md({ titel: 'Gruss', kuerzel: 'mfg', aktiv: false, schreibung: 'adaptive', inhalt: 'Freundliche Grüsse' }) } },
      { klick: '#palette-kopf-cursor' },
      { klick: '[data-eintrag="keep"]' },
      { klick: '#aktiv' },
      { uhr: 600 },
    ],
    neu: {
      'Allgemein/gruss.md': md({ titel: 'Gruss', kuerzel: 'mfg', schreibung: 'adaptive', ausloesung: 'delimiter-keep', inhalt: 'Freundliche Grüsse' }),
    },
  },
  {
    name: '“Speichern und neu” writes and starts the next snippet in the same group',
    schritte: [
      { klick: '#neuer-baustein' },
      { tippen: ['#titel', 'Erster'] },
      { klick: '#speichern-weiter' },
      { dateien: { 'Allgemein/erster.md': md({ titel: 'Erster' }) } },
      { tippen: ['#titel', 'Zweiter'] },
      { tippen: ['#kuerzel', 'zw'] },
      { uhr: 600 },
    ],
    neu: { 'Allgemein/erster.md': md({ titel: 'Erster' }), 'Allgemein/zweiter.md': md({ titel: 'Zweiter', kuerzel: 'zw' }) },
  },
  {
    name: 'an abbreviation of blanks is no abbreviation; the window losing the focus saves at once',
    schritte: [
      { klick: gruss },
      { fuellen: ['#kuerzel', '   '] },
      { dateien: { 'Allgemein/gruss.md': GRUSS } },
    ],
    blur: true,
    neu: { 'Allgemein/gruss.md': md({ titel: 'Gruss', inhalt: 'Freundliche Grüsse' }) },
  },
];

for (const fall of FAELLE) {
  seitenTest(`typing: ${fall.name}`, { skip, kern: kern() }, async (s) => {
    const page = await hauptOeffnen(s, BESTAND);
    await schritte(s, page, fall.schritte);
    if (fall.blur) {
      await page.evaluate(() => globalThis.dispatchEvent(new Event('blur')));
      await s.bereit('haupt');
    }
    assert.deepEqual(alleDateien(s), { ...BESTAND, ...fall.neu });
    assert.equal(await page.locator('#speicherstand').textContent(), 'Automatisch gespeichert');
  });
}

seitenTest('steady typing for two seconds gives one save, 600 ms after the last key', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  await page.locator(gruss).click();
  await page.locator('#inhalt').focus();
  await page.keyboard.press('Control+End');
  const stand = () => page.locator('#speicherstand').textContent();
  for (let i = 0; i < 20; i++) {
    await page.keyboard.type('x');
    await ticken(s, 100);
  }
  assert.equal(await stand(), 'Änderung …');
  await ticken(s, 499);
  assert.deepEqual(s.kern.aufrufe('baustein_speichern'), []);
  await ticken(s, 1);
  assert.equal(s.kern.aufrufe('baustein_speichern').length, 1);
  assert.equal(lesen(s, 'Allgemein/gruss.md'), md({ titel: 'Gruss', kuerzel: 'mfg', inhalt: `Freundliche Grüsse${'x'.repeat(20)}` }));
  assert.equal(await stand(), 'Automatisch gespeichert');
});

seitenTest('saves reach the core in edit order, one after the other', { skip, kern: () => {
  const schlange = [];
  const k = kern({
    baustein_speichern: (a, weiter) => new Promise((fertig) => schlange.push(() => weiter().then(fertig))),
  })();
  k.schlange = schlange;
  return k;
} }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  await page.locator(gruss).click();
  await page.locator('#inhalt').fill('eins');
  await s.uhr.runFor(600);
  await page.locator('#inhalt').fill('zwei');
  await s.uhr.runFor(600);
  await page.locator('#inhalt').fill('drei');
  await page.evaluate(() => globalThis.dispatchEvent(new Event('blur')));
  await s.uhr.runFor(600);
  // The waiting saves take the record as it is when their turn comes: the last one writes "drei", none "zwei".
  for (let n = 1; n <= 2; n++) {
    await warteBis(() => s.kern.schlange.length === 1);
    assert.equal(s.kern.aufrufe('baustein_speichern').length, n, 'each save waits for the one before');
    s.kern.schlange.shift()();
  }
  await s.bereit('haupt');
  assert.deepEqual(s.kern.aufrufe('baustein_speichern').map((a) => a.eingabe.inhalt), ['eins', 'drei']);
  assert.equal(await page.locator('#speicherstand').textContent(), 'Automatisch gespeichert');
  assert.equal(lesen(s, 'Allgemein/gruss.md'), md({ titel: 'Gruss', kuerzel: 'mfg', inhalt: 'drei' }));
});

const updateKern = kern({ aktualisierung_bereit: () => antwort('0.3.0'), aktualisierung_installieren: () => antwort(false) });

seitenTest('a failed save keeps the edits, says why, blocks leaving and installing, and is retried', { skip, kern: updateKern }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  await page.locator(gruss).click();
  // The group folder turns into a plain file behind the page's back: the core cannot write into it.
  rmSync(join(basis(s), 'Allgemein'), { recursive: true });
  writeFileSync(join(basis(s), 'Allgemein'), 'kein Ordner');
  await schritte(s, page, [{ tippen: ['#inhalt', '!'] }, { uhr: 600 }]);
  const stand = page.locator('#speicherstand');
  assert.match(await stand.textContent(), /^Nicht gespeichert: .+ \(os error \d+\)$/);
  assert.equal(await stand.evaluate((e) => e.classList.contains('speicherstand-fehler')), true);
  assert.equal(await page.locator('#inhalt').inputValue(), 'Freundliche Grüsse!');
  await ticken(s, 10000);
  assert.equal(s.kern.aufrufe('baustein_speichern').length, 1, 'nothing is retried by itself');

  await page.locator('[data-id="Allgemein/termin.md"]').click();
  await s.bereit('haupt');
  assert.equal(await page.locator('#titel').inputValue(), 'Gruss', 'the editor stays');
  await page.getByRole('button', { name: 'Jetzt installieren' }).click();
  await s.bereit('haupt');
  assert.deepEqual(s.kern.aufrufe('aktualisierung_installieren'), [], 'a restart would lose the edits');
  const meldungen = (await meldungsStand(page)).editor;
  assert.equal(meldungen.length, 1);
  assert.match(meldungen[0], /^warn 2×: Nicht gespeichert: .+ \(os error \d+\)$/);

  rmSync(join(basis(s), 'Allgemein'));
  mkdirSync(join(basis(s), 'Allgemein'));
  await schritte(s, page, [{ tippen: ['#inhalt', '?'] }]);
  await page.getByRole('button', { name: 'Jetzt installieren' }).click();
  await s.bereit('haupt');
  assert.equal(lesen(s, 'Allgemein/gruss.md'), md({ titel: 'Gruss', kuerzel: 'mfg', inhalt: 'Freundliche Grüsse!?' }));
  assert.equal(s.kern.aufrufe('aktualisierung_installieren').length, 1, 'saved first, then installed');
});

// A while after the window was closed the program asks the page whether it may end it; what the user has not saved
// keeps it.
seitenTest('the page keeps its closed window while it holds what is not saved yet', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  const darfGehen = () =>
    page.evaluate(() => globalThis.dispatchEvent(new CustomEvent('kerbo-verwerfen', { cancelable: true })));
  assert.equal(await darfGehen(), true, 'nothing open');
  await page.locator(gruss).click();
  await s.bereit('haupt');
  assert.equal(await darfGehen(), true, 'a snippet open as it is stored');
  await schritte(s, page, [{ tippen: ['#inhalt', '!'] }]);
  assert.equal(await darfGehen(), false, 'an edit waiting for its save');
  await ticken(s, 600);
  assert.equal(await darfGehen(), true, 'saved');

  await schritte(s, page, [{ klick: '#neuer-baustein' }]);
  assert.equal(await darfGehen(), true, 'an untouched new snippet');
  await schritte(s, page, [{ tippen: ['#inhalt', 'ohne Titel'] }, { uhr: 1000 }]);
  page.evaluate(() => globalThis.dispatchEvent(new Event('blur')));
  await s.bereit('haupt');
  assert.equal(await darfGehen(), false, 'a new snippet that cannot be stored without a title');
  assert.deepEqual(Object.keys(alleDateien(s)), Object.keys(BESTAND), 'it was not stored');
});

const KONFLIKTE = {
  'Allgemein/a.md': md({ titel: 'A', kuerzel: ';ab', inhalt: 'a' }),
  'Allgemein/b.md': md({ titel: 'B', kuerzel: ';ab', inhalt: 'b' }),
  'Allgemein/c.md': md({ titel: 'C', kuerzel: ';c', inhalt: 'c' }),
};
const zeile = (id) => `[data-id="Allgemein/${id}.md"]`;

seitenTest('conflicts: browsing never asks; a typed clash asks once; “Kürzel ändern” stays', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, KONFLIKTE);
  const hinweis = () => page.locator('#konflikt').textContent();
  const dialogOffen = () => page.locator('#dlg-konflikt').evaluate((d) => d.open);
  assert.deepEqual((await listenStand(page)).bausteine, ['A ⚠ ;ab', 'B ⚠ ;ab', 'C ;c']);
  await page.locator(zeile('a')).click();
  await s.bereit('haupt');
  assert.equal(await hinweis(), 'Das Kürzel «;ab» ist 2-mal vergeben: Allgemein/a.md, Allgemein/b.md.');
  assert.equal(await page.locator('#kuerzel').getAttribute('aria-invalid'), 'true');
  await page.locator(zeile('b')).click();
  await s.bereit('haupt');
  assert.equal(await page.locator('#titel').inputValue(), 'B', 'browsing through a conflict never asks');

  await schritte(s, page, [{ fuellen: ['#kuerzel', ';c'] }, { tippen: ['#kuerzel', 'x'] }, { uhr: 200 }]);
  assert.equal(
    await hinweis(),
    '«;c» ist der Anfang von «;cx»: «;cx» wird nie ausgelöst, weil «;c» vorher greift.',
  );
  await page.locator(zeile('c')).click();
  await s.bereit('haupt');
  assert.equal(await dialogOffen(), true);
  assert.equal(await page.locator('#dlg-konflikt-text').textContent(), '«;c» ist der Anfang von «;cx»: «;cx» wird nie ausgelöst, weil «;c» vorher greift.');
  await page.keyboard.press('Enter');
  await s.bereit('haupt');
  // The answer reaches the editor once the dialog has closed, a task after the key.
  await warteBis(async () => (await page.evaluate(() => document.activeElement.id)) === 'kuerzel');
  assert.equal(await page.locator('#titel').inputValue(), 'B', '“Kürzel ändern” keeps the editor');
  assert.deepEqual(
    await page.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart, document.activeElement.selectionEnd]),
    ['kuerzel', 0, 3],
  );
  assert.equal(lesen(s, 'Allgemein/b.md'), md({ titel: 'B', kuerzel: ';cx', inhalt: 'b' }), 'saved before asking');
  await page.locator(zeile('c')).click();
  await s.bereit('haupt');
  await page.locator('#dlg-konflikt [data-wert="behalten"]').click();
  await s.bereit('haupt');
  assert.equal(await page.locator('#titel').inputValue(), 'C');
  await page.locator(zeile('b')).click();
  await s.bereit('haupt');
  await page.locator(zeile('a')).click();
  await s.bereit('haupt');
  assert.equal(await dialogOffen(), false, 'kept once, never asked again for this snippet and abbreviation');
  assert.equal(await page.locator('#titel').inputValue(), 'A');
});

seitenTest('a conflict answer that arrives after the abbreviation changed is dropped', { skip, kern: () => {
  const wartend = [];
  const k = kern({ kuerzel_pruefen: (a, weiter) => new Promise((fertig) => wartend.push({ a, los: () => weiter().then(fertig) })) })();
  k.wartend = wartend;
  return k;
} }, async (s) => {
  const page = await hauptOeffnen(s, KONFLIKTE);
  await page.locator(zeile('c')).click();
  await schritte(s, page, [{ fuellen: ['#kuerzel', ';a'] }, { tippen: ['#kuerzel', 'b'] }]);
  await s.uhr.runFor(200);
  await page.keyboard.type('c');
  await s.uhr.runFor(200);
  // The check that the timer sends reaches the core after the clock has moved.
  await warteBis(() => s.kern.wartend.length === 2);
  assert.deepEqual(s.kern.wartend.map((w) => w.a.kuerzel), [';ab', ';abc']);
  s.kern.wartend[0].los();
  await warteBis(() => s.unterwegs === 1);
  await page.evaluate(() => new Promise((fertig) => queueMicrotask(fertig)));
  assert.equal(await page.locator('#konflikt').textContent(), 'Das Kürzel ist eindeutig.', 'the answer for ;ab is not shown');
  s.kern.wartend[1].los();
  await s.bereit('haupt');
  assert.equal(await page.locator('#konflikt').textContent(), '«;ab» ist der Anfang von «;abc»: «;abc» wird nie ausgelöst, weil «;ab» vorher greift.');
});

seitenTest('a change on disk refreshes an idle editor and leaves a busy one alone', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  await page.locator(gruss).click();
  await page.locator('#filter').focus();
  await aufPlatte(s, { 'Allgemein/gruss.md': md({ titel: 'Gruss von aussen', kuerzel: 'mfg2', inhalt: 'Neu {enter}' }) });
  assert.deepEqual(
    [await page.locator('#titel').inputValue(), await page.locator('#kuerzel').inputValue(), await page.locator('#inhalt').inputValue()],
    ['Gruss von aussen', 'mfg2', 'Neu {enter}'],
  );
  assert.equal(await page.locator('#inhalt-schicht .schicht-makro').textContent(), '{enter}');
  assert.match(await page.locator('#vorschau').textContent(), /^Neu Enter/);

  await schritte(s, page, [{ tippen: ['#inhalt', ' mein Text'] }]);
  await aufPlatte(s, { 'Allgemein/gruss.md': md({ titel: 'Dazwischen', inhalt: 'fremd' }) });
  assert.equal(await page.locator('#inhalt').inputValue(), 'Neu {enter} mein Text', 'a busy editor keeps what is typed');
  assert.equal(await page.locator('#titel').inputValue(), 'Gruss von aussen');
  await ticken(s, 600);
  assert.equal(lesen(s, 'Allgemein/gruss.md'), md({ titel: 'Gruss von aussen', kuerzel: 'mfg2', inhalt: 'Neu {enter} mein Text' }));

  rmSync(join(basis(s), 'Allgemein/gruss.md'));
  await aufPlatte(s, {});
  assert.equal(await page.locator('#editor').isVisible(), true, 'the focus is in the form: the editor stays');
  await page.locator('#filter').focus();
  await aufPlatte(s, {});
  assert.equal(await page.locator('#editor').isVisible(), false, 'a vanished snippet closes an idle editor');
  assert.equal(await page.locator('#editor-leer').isVisible(), true);
});

seitenTest('deleting: the dialog names the snippet; the file goes; a new one is just dropped; a failure changes nothing', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, { ...BESTAND, 'Allgemein/ohne.md': md({ titel: 'Ohne Kürzel', inhalt: 'x' }) });
  const titel = () => page.locator('#dlg-loeschen-titel').textContent();
  await page.locator(gruss).click();
  await page.locator('#loeschen').click();
  assert.equal(await titel(), '«Gruss» (mfg) löschen?');
  assert.equal(await page.locator('#dlg-loeschen-pfad').textContent(), join(basis(s), 'Allgemein/gruss.md'));
  await page.keyboard.press('Escape');
  assert.ok(existsSync(join(basis(s), 'Allgemein/gruss.md')), 'Esc deletes nothing');
  await page.locator('#loeschen').click();
  await page.locator('#dlg-loeschen button[value="loeschen"]').click();
  await s.bereit('haupt');
  assert.equal(existsSync(join(basis(s), 'Allgemein/gruss.md')), false);
  assert.equal(await page.locator('#editor').isVisible(), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'neuer-baustein');
  assert.deepEqual((await listenStand(page)).bausteine, ['Ohne Kürzel', 'Termin ter']);

  await page.locator('[data-id="Allgemein/ohne.md"]').click();
  await page.locator('#loeschen').click();
  assert.equal(await titel(), '«Ohne Kürzel» löschen?');
  await page.locator('#dlg-loeschen [data-wert="abbrechen"]').click();

  await page.locator('#neuer-baustein').click();
  await page.keyboard.type('Wird nichts');
  await page.locator('#loeschen').click();
  await s.bereit('haupt');
  assert.equal(await page.locator('#dlg-loeschen').evaluate((d) => d.open), false, 'an unsaved snippet is dropped without asking');
  assert.equal(await page.locator('#editor').isVisible(), false);
  assert.deepEqual(Object.keys(alleDateien(s)).sort(), ['Allgemein/ohne.md', 'Allgemein/termin.md']);

  await page.locator('[data-id="Allgemein/termin.md"]').click();
  rmSync(join(basis(s), 'Allgemein/termin.md'));
  await page.locator('#loeschen').click();
  await page.locator('#dlg-loeschen button[value="loeschen"]').click();
  await s.bereit('haupt');
  assert.equal(await page.locator('#titel').inputValue(), 'Termin', 'a failed delete keeps the editor');
  const [meldung] = (await meldungsStand(page)).editor;
  assert.match(meldung, /^warn: .*Papierkorb.*|^warn: .+/);
});

seitenTest('the options row is remembered per window; its summary always shows the values', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  await page.locator(gruss).click();
  const zeile = async () => ({
    offen: await page.locator('#optionen-inhalt').isVisible(),
    zusammenfassung: await page.locator('#optionen-zusammenfassung').textContent(),
    gespeichert: await page.evaluate(() => sessionStorage.getItem('kerbo.optionen')),
  });
  assert.deepEqual(await zeile(), { offen: true, zusammenfassung: 'Schreibung genau · Sofort · Nur Text', gespeichert: null });
  await page.locator('#optionen-umschalten').click();
  await page.locator('[data-id="Allgemein/termin.md"]').click();
  await s.bereit('haupt');
  assert.deepEqual(await zeile(), { offen: false, zusammenfassung: 'Schreibung genau · Sofort · Nur Text', gespeichert: '0' });
  await page.locator('#palette-kopf-cursor').click();
  await page.locator('[data-eintrag="drop"]').click();
  assert.equal((await zeile()).zusammenfassung, 'Schreibung genau · Nach Trennzeichen, Zeichen fällt weg · Nur Text');
  await page.locator('#optionen-umschalten').click();
  assert.equal((await zeile()).gespeichert, '1');
  assert.equal(await page.locator('#optionen-umschalten').getAttribute('aria-expanded'), 'true');
});

seitenTest('preview and file cards show what insertion does and what the file will hold', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, {
    'Allgemein/sig.md': md({ titel: 'Signatur', kuerzel: 'sig', inhalt: 'Anna{cursor}' }),
    'Allgemein/x.md': md({ titel: 'X', kuerzel: 'x', inhalt: '' }),
  });
  await page.locator('[data-id="Allgemein/x.md"]').click();
  await schritte(s, page, [
    {
      tippen: [
        '#inhalt',
        'Hallo {input:Name}!{enter}{delay:20000}{selectto}{clipboard}{optional:PS}P{/optional}{tab}{snippet:sig}{snippet:nix}{return}{left}',
      ],
    },
    { uhr: 250 },
  ]);
  const vorschau = await page.evaluate(() =>
    [...document.getElementById('vorschau').childNodes].map((k) =>
      k.nodeType === 3 ? k.data : `${k.className || k.tagName}${k.textContent ? `:${k.textContent}` : ''}${k.getAttribute('aria-label') ? `@${k.getAttribute('aria-label')}` : ''}`,
    ),
  );
  assert.deepEqual(vorschau, [
    'Hallo ',
    'vorschau-gefuellt:Name',
    '!',
    'vorschau-taste:Enter',
    'BR',
    'vorschau-schritt:Pause 10000 ms',
    'vorschau-schritt:Markierung bis hier',
    'vorschau-gefuellt:Zwischenablage',
    'vorschau-schritt:Optional: PS',
    'P',
    'vorschau-schritt:Ende optional',
    'vorschau-taste:Tab',
    'Anna',
    'vorschau-cursor@Schreibmarke',
    'vorschau-fehlt:Kein Baustein «nix»',
    'vorschau-taste:Return',
    'BR',
    'vorschau-taste:Pfeil links',
  ]);
  assert.deepEqual(
    await page.evaluate(() => [document.getElementById('vorschau-satz').textContent, document.querySelector('#vorschau-satz .vorschau-kuerzel')?.textContent]),
    ['Das erscheint, wenn du x tippst:', 'x'],
  );
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#verweis-bereich p')].map((p) => [p.textContent, p.querySelector('code').textContent])), [
    ['{snippet:nix}: Kein aktiver Baustein hat dieses Kürzel. So eingesetzt gibt es einen Fehler.', '{snippet:nix}'],
  ]);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#inhalt-schicht .schicht-fehlt')].map((e) => e.textContent)), ['{snippet:nix}']);
  await schritte(s, page, [{ fuellen: ['#kuerzel', ''] }, { fuellen: ['#inhalt', 'a: b\n\n---'] }, { uhr: 250 }]);
  assert.equal(await page.locator('#vorschau-satz').textContent(), 'Ohne Kürzel setzt du den Baustein über die Suche ein. Das erscheint:');
  const datei = await page.evaluate(() =>
    [...document.querySelectorAll('#datei-text .datei-zeile')].map((z) =>
      [...z.childNodes].map((k) => (k.nodeType === 3 ? k.data : `[${k.textContent}]`)).join('') + (z.classList.contains('zweittext') ? ' (dim)' : ''),
    ),
  );
  assert.deepEqual(datei, ['--- (dim)', '[title:] X', '--- (dim)', 'a: b', '', '---']);
  assert.deepEqual(await page.evaluate(() => document.querySelectorAll('#verweis-bereich p').length), 0);
  await schritte(s, page, [{ fuellen: ['#inhalt', ''] }, { uhr: 250 }]);
  assert.equal(await page.locator('#vorschau').textContent(), 'Noch nichts einzusetzen.');
});

seitenTest('a change of language redraws every text, the open editor’s too', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  await page.locator(gruss).click();
  await s.bereit('haupt');
  await page.evaluate(async () => {
    const { invoke } = await import('./js/api.js');
    const { einstellungsWerte } = await import('./js/gemeinsam.js');
    const e = await invoke('einstellungen_lesen');
    await invoke('einstellungen_schreiben', { werte: einstellungsWerte({ ...e, sprache: 'en' }) });
  });
  await s.bereit('haupt');
  await page.waitForFunction(() => document.documentElement.lang === 'en');
  await s.bereit('haupt');
  const texte = await page.evaluate(() => ({
    stand: document.getElementById('speicherstand').textContent,
    optionen: document.getElementById('optionen-zusammenfassung').textContent,
    satz: document.getElementById('vorschau-satz').textContent,
    hinweis: document.getElementById('konflikt').textContent,
    titel: document.getElementById('bausteine-titel').textContent,
    schalten: document.getElementById('gruppe-schalten').textContent,
    palette: document.getElementById('palette-kopf-datum').textContent,
    erkennung: document.getElementById('erkennung-text').textContent,
  }));
  assert.deepEqual(texte, {
    stand: 'Saved automatically',
    optionen: 'Exact case · Immediately · Plain text',
    satz: 'This appears when you type mfg:',
    hinweis: 'The shortcut is unique.',
    titel: 'Allgemein',
    schalten: 'Turn all off',
    palette: 'Date',
    erkennung: 'Detection active',
  });
});

seitenTest('messages go to the editor while it is open, and back to the window when it closes', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  const melden = (text) => page.evaluate(async (t) => (await import('./js/haupt.js')).melden(t), text);
  await melden('vorher');
  await page.locator(gruss).click();
  await melden('im Editor');
  assert.deepEqual(await meldungsStand(page), { fenster: ['warn: vorher'], editor: ['warn: im Editor'] });
  const lage = await page.evaluate(() => {
    const r = (id) => document.getElementById(id).getBoundingClientRect();
    return { arbeit: r('inhalt').bottom, meldungen: r('editor-meldungen'), fuss: document.querySelector('.editor-fuss').getBoundingClientRect().top };
  });
  assert.ok(lage.meldungen.height > 0 && lage.meldungen.bottom <= lage.fuss, 'between the work area and the footer');
  await page.locator('#gruppen [data-gruppe="Allgemein"]').evaluate(() => {});
  await page.locator('#loeschen').click();
  await page.locator('#dlg-loeschen button[value="loeschen"]').click();
  await s.bereit('haupt');
  assert.deepEqual(await meldungsStand(page), { fenster: ['warn: vorher', 'warn: im Editor'], editor: [] });
});
