// The main window's lists against the real core: filter, counts, empty states, keys, the column widths, the
// base-folder views, new groups, the group switch and the symbols link, and changes made on disk.
import assert from 'node:assert/strict';
import { existsSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { WirtKern, seitenTest, warteBis } from '../harness.mjs';
import {
  alleDateien,
  antwort,
  aufPlatte,
  basis,
  fehler,
  hauptOeffnen,
  kern,
  lesen,
  listenStand,
  md,
  meldungsStand,
} from './haupt-hilfe.mjs';

const skip = WirtKern.fehlt();

const BESTAND = {
  'Allgemein/gruss.md': md({ titel: 'Gruss', kuerzel: 'mfg', inhalt: 'Freundliche Grüsse' }),
  'Allgemein/adresse.md': md({ titel: 'Adresse', kuerzel: 'adr', aktiv: false, inhalt: 'Musterweg 4' }),
  'Briefe/termin.md': md({ titel: 'Terminbestätigung', kuerzel: 'ter', inhalt: 'Guten Tag {input:Name}' }),
  'Briefe/absage.md': md({ titel: 'Absage', inhalt: 'Leider MUSS ich absagen.' }),
  'Briefe/terminal.md': md({ titel: 'Terminal', kuerzel: 'term', inhalt: 'x' }),
  Leer: null,
};

seitenTest('the filter looks at abbreviation, title and content at once and counts per group', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  const alle = {
    gruppen: ['Allgemein 2 *', 'Briefe 3', 'Leer 0'],
    gruppenLeer: null,
    titel: 'Allgemein',
    bausteine: ['Adresse inaktiv adr', 'Gruss mfg'],
    bausteineLeer: null,
    gruppeLeer: null,
  };
  assert.deepEqual(await listenStand(page), alle);
  const faelle = [
    { filter: 'MFG', gruppen: ['Allgemein 1 *'], bausteine: ['Gruss mfg'] },
    // Only the content matches; the chosen group is not listed any more, so the first listed one is chosen.
    { filter: 'muss', gruppen: ['Briefe 1 *'], titel: 'Briefe', bausteine: ['Absage'] },
    { filter: '  TERM ', gruppen: ['Briefe 2 *'], titel: 'Briefe', bausteine: ['Terminbestätigung ⚠ ter', 'Terminal ⚠ term'] },
    { filter: 'e', gruppen: ['Allgemein 2', 'Briefe 3 *'], titel: 'Briefe' },
    {
      filter: 'zzz',
      gruppen: [],
      gruppenLeer: 'Keine Gruppe enthält einen passenden Baustein.',
      titel: 'Bausteine',
      bausteine: [],
      bausteineLeer: 'Kein Baustein passt zur Suche.',
    },
    // Clearing the filter brings the chosen group back: the one the filter had chosen last.
    { filter: '', gruppen: ['Allgemein 2', 'Briefe 3 *', 'Leer 0'], titel: 'Briefe' },
  ];
  for (const fall of faelle) {
    await page.locator('#filter').fill(fall.filter);
    const ist = await listenStand(page);
    for (const [feld, soll] of Object.entries(fall)) {
      if (feld !== 'filter') assert.deepEqual(ist[feld], soll, `${fall.filter} ${feld}`);
    }
  }
  await page.locator('#gruppen [data-gruppe="Leer"]').click();
  const leer = await listenStand(page);
  assert.deepEqual(leer.bausteine, []);
  assert.equal(leer.bausteineLeer, null);
  assert.equal(leer.gruppeLeer, 'Du kannst auch Markdown-Dateien im Explorer in den Ordner «Leer» legen.');
  assert.equal(await page.locator('#gruppe-schalten').isHidden(), true);
});

seitenTest('arrow keys move between rows, and the focus stays on its row across redraws', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  const fokus = () => page.evaluate(() => document.activeElement.dataset.gruppe ?? document.activeElement.dataset.id);
  await page.locator('#gruppen [data-gruppe="Allgemein"]').focus();
  for (const [taste, soll] of [['ArrowDown', 'Briefe'], ['End', 'Leer'], ['ArrowDown', 'Leer'], ['Home', 'Allgemein'], ['ArrowUp', 'Allgemein']]) {
    await page.keyboard.press(taste);
    assert.equal(await fokus(), soll, taste);
  }
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.equal((await listenStand(page)).titel, 'Briefe');
  await s.ereignis('bausteine-geaendert');
  await s.bereit('haupt');
  assert.equal(await fokus(), 'Briefe', 'a redraw keeps the focus on the same group');
  await page.locator('#bausteine [data-id="Briefe/absage.md"]').focus();
  await page.keyboard.press('ArrowDown');
  assert.equal(await fokus(), 'Briefe/termin.md');
  await aufPlatte(s, { 'Briefe/aaa.md': md({ titel: 'Aaa', inhalt: 'neu' }) });
  assert.equal(await fokus(), 'Briefe/termin.md', 'a new row above does not move the focus');
});

seitenTest('a change on disk reaches the lists; a vanished chosen group gives way to the first one', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  await page.locator('#gruppen [data-gruppe="Briefe"]').click();
  rmSync(join(basis(s), 'Briefe'), { recursive: true });
  await aufPlatte(s, { 'Allgemein/neu.md': md({ titel: 'Neu von aussen', kuerzel: 'nv', inhalt: 'x' }) });
  const stand = await listenStand(page);
  assert.deepEqual(stand.gruppen, ['Allgemein 3 *', 'Leer 0']);
  assert.deepEqual(stand.bausteine, ['Adresse inaktiv adr', 'Gruss mfg', 'Neu von aussen nv']);
});

seitenTest('long titles end with an ellipsis and carry the whole title as tooltip', { skip, kern: kern() }, async (s) => {
  const lang = 'Ein sehr langer Titel, der in keiner Zeile der Liste Platz hat, auch nicht bei 1200 Pixeln Breite';
  const page = await hauptOeffnen(s, { [`${'G'.repeat(40)}/lang.md`]: md({ titel: lang, kuerzel: 'lang', inhalt: 'x' }) });
  const zeilen = await page.evaluate(() =>
    [...document.querySelectorAll('.zeile-titel, #bausteine-titel')].map((e) => ({
      title: e.title,
      text: e.textContent,
      gekuerzt: e.scrollWidth > e.clientWidth && getComputedStyle(e).textOverflow === 'ellipsis',
    })),
  );
  for (const z of zeilen) assert.deepEqual([z.gekuerzt, z.title], [true, z.text], z.text);
});

seitenTest('column widths follow the window between 880 and 1200 px; both bands push the columns', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  const masse = () =>
    page.evaluate(() => {
      const r = (sel) => document.querySelector(sel).getBoundingClientRect();
      return {
        gruppen: r('.spalte-gruppen').width,
        bausteine: r('.spalte-bausteine').width,
        editor: r('.spalte-editor').width,
        links: r('.spalte-gruppen').left,
        abstand: r('.spalte-bausteine').left - r('.spalte-gruppen').right,
      };
    });
  for (const [breite, gruppen, bausteine] of [[1200, 250, 360], [1040, 225, 320], [880, 200, 280], [1600, 250, 360], [700, 200, 280]]) {
    await page.setViewportSize({ width: breite, height: 700 });
    const m = await masse();
    assert.deepEqual(
      [m.gruppen, m.bausteine, m.links, m.abstand],
      [gruppen, bausteine, 12, 12],
      `${breite} px`,
    );
    if (breite >= 880) assert.equal(m.editor, breite - 24 - 24 - gruppen - bausteine, `${breite} px`);
  }
  await page.setViewportSize({ width: 1200, height: 700 });
  await s.ereignis('status-geaendert', {
    version: '0.2.0', pilot: true, protokoll: true, protokoll_datei: '', pause: true, basis: '/b', basis_aus_umgebung: false,
    basis_fehler: null, bedienungshilfen: true, eingabeueberwachung: true, sichere_eingabe: null, plattform_unterstuetzt: false,
  });
  await page.evaluate(async () => (await import('./js/haupt.js')).melden('Eine Warnung'));
  const lage = await page.evaluate(() => {
    const r = (sel) => document.querySelector(sel).getBoundingClientRect();
    return { band: r('#statusband'), spalten: r('.spalten'), meldungen: r('#meldung-bereich'), hoehe: innerHeight };
  });
  assert.ok(lage.band.height > 0 && lage.band.bottom <= lage.spalten.top, 'the status band stands above the columns');
  assert.ok(lage.meldungen.height > 0 && lage.spalten.bottom <= lage.meldungen.top, 'the message band stands below them');
  assert.ok(lage.meldungen.bottom <= lage.hoehe);
});

seitenTest('new group: the path preview, the name check on the page, the core’s refusal', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  const kurz = basis(s);
  const faelle = [
    { name: '  Projekte ', aktion: 'Enter', vorschau: `${kurz}/Projekte/`, ordner: 'Projekte', gewaehlt: 'Projekte' },
    { name: '.versteckt', aktion: 'Enter', vorschau: `${kurz}/.versteckt/`, warnung: 'Ungültiger Gruppenname: kein Schrägstrich und kein Punkt am Anfang.' },
    { name: 'a/b', aktion: 'Enter', warnung: 'Ungültiger Gruppenname: kein Schrägstrich und kein Punkt am Anfang.' },
    { name: 'a\\b', aktion: 'Enter', warnung: 'Ungültiger Gruppenname: kein Schrägstrich und kein Punkt am Anfang.' },
    { name: 'a:b', aktion: 'Enter', warnung: /./ },
    { name: '   ', aktion: 'Enter', vorschau: `${kurz}/` },
    { name: 'Nicht', aktion: 'Escape' },
    { name: 'Auch nicht', aktion: 'abbrechen' },
  ];
  for (const fall of faelle) {
    await page.locator('#neue-gruppe').click();
    assert.equal(await page.locator('#gruppe-pfad').textContent(), `${kurz}/`, 'the dialog starts empty');
    await page.locator('#gruppe-name').fill(fall.name);
    if (fall.vorschau) assert.equal(await page.locator('#gruppe-pfad').textContent(), fall.vorschau, fall.name);
    if (fall.aktion === 'abbrechen') await page.locator('#dlg-gruppe [data-wert="abbrechen"]').click();
    else await page.locator('#gruppe-name').press(fall.aktion);
    // What the key sets off can reach the core after the page has settled once: wait for its visible outcome.
    if (fall.ordner) await warteBis(() => existsSync(join(kurz, fall.ordner)));
    if (fall.warnung) await warteBis(async () => (await meldungsStand(page)).fenster.length > 0);
    await s.bereit('haupt');
    const meldungen = (await meldungsStand(page)).fenster;
    if (fall.warnung) {
      assert.equal(meldungen.length, 1, fall.name);
      if (typeof fall.warnung === 'string') assert.equal(meldungen[0], `warn: ${fall.warnung}`, fall.name);
      await page.keyboard.press('Escape');
    }
    assert.deepEqual((await meldungsStand(page)).fenster, [], fall.name);
    if (fall.ordner) assert.ok(existsSync(join(kurz, fall.ordner)), fall.name);
    if (fall.gewaehlt) assert.equal((await listenStand(page)).titel, fall.gewaehlt);
  }
  const ordner = (await listenStand(page)).gruppen.map((g) => g.split(' ')[0]);
  assert.deepEqual(ordner.sort(), ['Allgemein', 'Briefe', 'Leer', 'Projekte']);
  const fehler = s.kern.aufrufe('gruppe_anlegen').map((a) => a.name);
  assert.deepEqual(fehler, ['Projekte', 'a:b'], 'names refused on the page never reach the core');
});

seitenTest('the group switch turns every snippet of the group on or off, on disk', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  const knopf = page.locator('#gruppe-schalten');
  assert.equal(await knopf.textContent(), 'Alle einschalten', 'one snippet of the group is off');
  await knopf.click();
  await s.bereit('haupt');
  assert.equal(lesen(s, 'Allgemein/adresse.md'), md({ titel: 'Adresse', kuerzel: 'adr', inhalt: 'Musterweg 4' }));
  assert.equal(await knopf.textContent(), 'Alle ausschalten');
  await knopf.click();
  await s.bereit('haupt');
  assert.equal(lesen(s, 'Allgemein/gruss.md'), md({ titel: 'Gruss', kuerzel: 'mfg', aktiv: false, inhalt: 'Freundliche Grüsse' }));
  assert.deepEqual((await listenStand(page)).bausteine, ['Adresse inaktiv adr', 'Gruss inaktiv mfg']);
  assert.equal(lesen(s, 'Briefe/termin.md'), BESTAND['Briefe/termin.md'], 'other groups stay as they are');
});

seitenTest('the symbols link makes the group, chooses it and says so; then it is gone', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  const link = page.locator('#symbole-anlegen');
  assert.equal(await link.isVisible(), true);
  await link.click();
  await s.bereit('haupt');
  const stand = await listenStand(page);
  assert.equal(stand.titel, 'Symbole');
  assert.ok(stand.bausteine.length > 0);
  assert.ok(existsSync(join(basis(s), 'Symbole')));
  assert.equal(await link.isVisible(), false);
  const [meldung] = (await meldungsStand(page)).fenster;
  assert.equal(meldung, 'ok: Gruppe «Symbole» angelegt. Ihre Bausteine sind noch aus: schalte sie mit «Alle einschalten» ein.');
});

seitenTest('an empty base folder: no group yet, and nothing to add a snippet to', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s);
  assert.deepEqual(await listenStand(page), {
    gruppen: [],
    gruppenLeer: 'Noch keine Gruppe. Lege mit «+ Neue Gruppe» die erste an.',
    titel: 'Bausteine',
    bausteine: [],
    bausteineLeer: 'Wähle zuerst eine Gruppe.',
    gruppeLeer: null,
  });
  assert.equal(await page.locator('#neuer-baustein').isDisabled(), true);
  assert.equal(await page.locator('#neue-gruppe').isDisabled(), false);
  assert.equal(await page.locator('#editor-leer').isVisible(), true);
});

const fehlend = () => join(process.env.TMPDIR ?? '/tmp', `kerbo-fehlt-${process.pid}-${Date.now()}`, 'basis');

seitenTest('a missing base folder: its view with the short path, made on request, then the lists', { skip, kern: () => kern({}, { KERBO_BASIS: fehlend() })() }, async (s) => {
  const page = await hauptOeffnen(s);
  const ort = await page.evaluate(() => document.getElementById('basis-fehlt-pfad').title);
  assert.ok(ort.endsWith('/basis'), ort);
  assert.deepEqual(
    await page.evaluate(() => ({
      fehlt: !document.getElementById('basis-fehlt').hidden,
      leer: document.getElementById('editor-leer').hidden,
      editor: document.getElementById('editor').hidden,
      neu: document.getElementById('neuer-baustein').disabled,
      gruppe: document.getElementById('neue-gruppe').disabled,
      gruppenLeer: document.getElementById('gruppen-leer').hidden,
      symbole: document.getElementById('symbole-anlegen').hidden,
    })),
    { fehlt: true, leer: true, editor: true, neu: true, gruppe: true, gruppenLeer: true, symbole: true },
  );
  await page.locator('#basis-anlegen').click();
  await s.bereit('haupt');
  assert.ok(existsSync(ort));
  assert.equal(await page.locator('#basis-fehlt').isHidden(), true);
  assert.equal(await page.locator('#editor-leer').isVisible(), true);
  assert.equal((await listenStand(page)).gruppenLeer, 'Noch keine Gruppe. Lege mit «+ Neue Gruppe» die erste an.');
  rmSync(join(ort, '..'), { recursive: true });
});

seitenTest('header, base box and file path reach their commands', { skip, kern: kern({ fenster_oeffnen: () => antwort(null) }) }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  await page.locator('[data-id="Allgemein/gruss.md"]').click();
  for (const knopf of ['#einstellungen-oeffnen', '#ueber-oeffnen', '#basis-oeffnen', '#dateipfad']) {
    await page.locator(knopf).click();
    await s.bereit('haupt');
  }
  assert.deepEqual(s.kern.aufrufe('fenster_oeffnen'), [{ name: 'einstellungen' }, { name: 'ueber' }]);
  const { dienste } = await s.kern.meta('lage');
  assert.deepEqual(dienste.ordner_oeffnen, [basis(s)]);
  assert.deepEqual(dienste.datei_zeigen, [join(basis(s), 'Allgemein', 'gruss.md')]);
  assert.equal(await page.locator('#dateipfad').getAttribute('aria-label'), `${join(basis(s), 'Allgemein', 'gruss.md')} im Explorer zeigen`);
  assert.deepEqual((await meldungsStand(page)).fenster, []);
});

const GESCHEITERT = [
  ['gruppe_schalten', '#gruppe-schalten'],
  ['symbole_anlegen', '#symbole-anlegen'],
  ['gruppe_anlegen', '#neue-gruppe'],
  ['basisordner_oeffnen', '#basis-oeffnen'],
  ['fenster_oeffnen', '#einstellungen-oeffnen'],
  ['pause_setzen', '#erkennung'],
  ['datei_zeigen', '#dateipfad'],
];

seitenTest('a failed command shows its text and changes nothing on the page', { skip, kern: kern(Object.fromEntries(GESCHEITERT.map(([b]) => [b, () => fehler(`${b} ging nicht`)]))) }, async (s) => {
  const page = await hauptOeffnen(s, BESTAND);
  await page.locator('[data-id="Allgemein/gruss.md"]').click();
  const vorher = { listen: await listenStand(page), dateien: alleDateien(s), schalter: await page.locator('#erkennung').getAttribute('aria-checked') };
  for (const [befehl, knopf] of GESCHEITERT) {
    await page.locator(knopf).click();
    if (befehl === 'gruppe_anlegen') {
      await page.locator('#gruppe-name').fill('Neu');
      await page.keyboard.press('Enter');
    }
    // The click reaches the core only once the page has handled it; settling alone could come first.
    await warteBis(() => s.kern.aufrufe(befehl).length > 0);
    await s.bereit('haupt');
    const meldungen = (await meldungsStand(page)).editor;
    assert.equal(meldungen.at(-1), `warn: ${befehl} ging nicht`, befehl);
  }
  assert.deepEqual(
    { listen: await listenStand(page), dateien: alleDateien(s), schalter: await page.locator('#erkennung').getAttribute('aria-checked') },
    vorher,
  );
});
