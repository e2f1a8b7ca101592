// The five pages against the real core: search and fill-in insert into the editor of the simulated desktop, the
// settings land in the settings file, the first start finishes, the import writes snippet files, and the account
// section drives the account commands over scripted account operations.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { WirtKern, seitenTest, warteBis } from '../harness.mjs';

const skip = WirtKern.fehlt();
const wirt = () => new WirtKern({ umgebung: { LANGUAGE: 'de' } });

function baustein(s, gruppe, datei, titel, kuerzel, inhalt) {
  const ordner = join(s.kern.info.basis, gruppe);
  mkdirSync(ordner, { recursive: true });
  const kopf = ['---', `title: ${titel}`, ...(kuerzel ? [`shortcut: ${kuerzel}`] : []), '---'];
  writeFileSync(join(ordner, datei), `${kopf.join('\n')}\n${inhalt}`);
}

const editor = async (s) => (await s.kern.meta('editor')).text;
const einstellungsdatei = (s) => JSON.parse(readFileSync(join(s.kern.info.konfiguration, 'einstellungen.json'), 'utf8'));

// Waits until the page's start is through: its last start command is answered and nothing is on its way.
async function bereitNach(s, label, bedingung) {
  await warteBis(() => s.seite(label)?.evaluate(bedingung).catch(() => false));
  return s.bereit(label);
}

seitenTest('search: the hotkey opens it, Enter inserts into the program in front, a new opening resets', { skip, kern: wirt }, async (s) => {
  baustein(s, 'Allgemein', 'gruss.md', 'Gruss', ';mfg', 'Freundliche Grüsse');
  baustein(s, 'Allgemein', 'adresse.md', 'Adresse', ';adr', 'Musterweg 4');
  baustein(s, 'Briefe', 'absage.md', 'Absage', null, 'Leider nein.');
  await s.kern.meta('neu_laden');
  await s.kern.meta('suche_oeffnen');
  await s.abwarten(() => s.sichtbar('suche'));
  const page = s.seite('suche');
  await s.bereit('suche');
  assert.equal(await page.locator('.treffer').count(), 3);
  await page.keyboard.type('adr');
  await s.uhr.runFor(80);
  await s.bereit('suche');
  assert.deepEqual(await page.locator('.treffer-titel').allTextContents(), ['Adresse']);
  await page.keyboard.press('Enter');
  await s.abwarten(() => !s.sichtbar('suche'));
  await warteBis(async () => (await editor(s)) === 'Musterweg 4');

  await s.kern.meta('suche_oeffnen');
  await s.abwarten(() => s.sichtbar('suche'));
  await s.bereit('suche');
  assert.deepEqual(
    await page.evaluate(() => [document.getElementById('suchfeld').value, document.querySelectorAll('.treffer').length, document.activeElement.id]),
    ['', 3, 'suchfeld'],
  );
  await page.keyboard.type('gru');
  await s.uhr.runFor(80);
  await s.bereit('suche');
  await page.click('.treffer');
  await warteBis(async () => (await editor(s)) === 'Musterweg 4Freundliche Grüsse');
});

seitenTest('fill-in: a typed abbreviation opens the form, its values are inserted; Esc drops the next one', { skip, kern: wirt }, async (s) => {
  baustein(s, 'Briefe', 'brief.md', 'Brief', ';br', 'Hallo {input:Name}, {choice:Gruss:Servus|Adieu}{optional:PS} PS{/optional}');
  await s.kern.meta('neu_laden');
  await s.kern.meta('ausloesen', { kuerzel: ';br' });
  await s.abwarten(() => s.sichtbar('eingabe'));
  const page = s.seite('eingabe');
  await bereitNach(s, 'eingabe', () => document.querySelectorAll('#eingabe-felder [data-feld]').length > 0);
  assert.deepEqual(await page.locator('.eingabe-name').allTextContents(), ['Name', 'Gruss', 'PS']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'feld-0');
  await page.keyboard.type('Bea');
  await page.selectOption('#feld-1', 'Adieu');
  await page.click('#feld-2');
  await page.focus('#feld-0');
  await page.keyboard.press('Enter');
  await s.abwarten(() => !s.sichtbar('eingabe'));
  await warteBis(async () => (await editor(s)) === 'Hallo Bea, Adieu');

  await s.kern.meta('ausloesen', { kuerzel: ';br' });
  await warteBis(async () => (await editor(s)) === 'Hallo Bea, Adieu');
  await s.abwarten(() => s.sichtbar('eingabe'));
  await bereitNach(s, 'eingabe', () => document.getElementById('eingabe-ok').disabled === false);
  assert.equal(await page.inputValue('#feld-0'), '', 'the window already open loads the new form');
  await page.keyboard.press('Escape');
  await s.abwarten(() => !s.sichtbar('eingabe'));
  await s.bereit('eingabe');
  assert.equal(await editor(s), 'Hallo Bea, Adieu');
  const lage = await s.kern.meta('lage');
  assert.deepEqual(lage.verstoesse, []);
});

// Each case: what the user does on the settings page and the fields of the settings file it changes; every
// other field keeps its value.
const AENDERUNGEN = [
  { name: 'autostart', tun: (p) => p.click('#autostart'), datei: { autostart: true } },
  { name: 'theme', tun: (p) => p.check('input[name="thema"][value="dunkel"]'), datei: { theme: 'dark' } },
  { name: 'log', tun: (p) => p.click('#protokoll'), datei: { log: true } },
  { name: 'delay', tun: (p) => p.fill('#warten', '750').then(() => p.press('#warten', 'Enter')), datei: { restore_delay_ms: 750 } },
  { name: 'delay out of range', tun: (p) => p.fill('#warten', '45').then(() => p.press('#warten', 'Enter')), datei: {} },
  { name: 'hotkey', tun: (p) => p.focus('#kombi').then(() => p.keyboard.press('Control+Alt+K')), datei: { hotkey: 'CommandOrControl+Alt+K' } },
  { name: 'hotkey with Shift alone', tun: (p) => p.focus('#kombi').then(() => p.keyboard.press('Shift+J')), datei: {} },
  { name: 'language', tun: (p) => p.selectOption('#sprache', 'fr'), datei: { language: 'fr' } },
];

seitenTest('settings changes land in the settings file, whole, one after the other', { skip, kern: wirt }, async (s) => {
  const page = await s.zeigen('einstellungen');
  await bereitNach(s, 'einstellungen', () => document.getElementById('version').textContent !== '');
  // This build has no update key: the update section stays off.
  assert.equal(await page.locator('#update-stand').textContent(), 'Aktualisierungen sind in dieser Fassung ausgeschaltet.');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#update-suchen, input[name="update"]')].map((e) => e.disabled)), [true, true, true, true]);
  await page.click('#autostart');
  await s.bereit('einstellungen');
  await page.click('#autostart');
  await s.bereit('einstellungen');
  let stand = einstellungsdatei(s);
  for (const { name, tun, datei } of AENDERUNGEN) {
    await tun(page);
    await s.bereit('einstellungen');
    stand = { ...stand, ...datei };
    assert.deepEqual(einstellungsdatei(s), stand, name);
  }
  const lage = await s.kern.meta('lage');
  assert.deepEqual(lage.tastenkombinationen, ['CommandOrControl+Alt+K']);
  assert.deepEqual(lage.dienste.autostart, ['an', 'aus', 'an']);
  await warteBis(() => page.evaluate(() => document.documentElement.lang === 'fr'));
  assert.equal(await page.locator('#titel-basis').textContent(), 'Dossier de base');
});

seitenTest('a hotkey the system refuses: the core’s text under the field, the stored combination shown', { skip, kern: wirt }, async (s) => {
  await s.kern.meta('kombination_verweigern', { kombination: 'CommandOrControl+Alt+P', grund: 'schon belegt' });
  const page = await s.zeigen('einstellungen');
  await bereitNach(s, 'einstellungen', () => document.getElementById('version').textContent !== '');
  await page.focus('#kombi');
  await page.keyboard.press('Control+Alt+P');
  // The write starts once the page has handled the keys; settling alone could come before it.
  await warteBis(async () => (await page.locator('#kombi-fehler').textContent()) !== '');
  await s.bereit('einstellungen');
  const fehler = await page.locator('#kombi-fehler').textContent();
  assert.match(fehler, /schon belegt/);
  assert.equal(await page.locator('#meldung').isHidden(), true);
  assert.equal(await page.inputValue('#kombi'), 'Strg + Alt + P', 'the core keeps the new combination saved');
  assert.equal(einstellungsdatei(s).hotkey, 'CommandOrControl+Alt+P');
});

seitenTest('the base folder from the dialog, then the first start finishes and shows the main window', { skip, kern: wirt }, async (s) => {
  const page = await s.zeigen('erster-start');
  await bereitNach(s, 'erster-start', () => document.getElementById('basis-pfad').textContent !== '');
  const zeile = () => page.locator('#basis-vorschlag').textContent();
  assert.equal(await zeile(), 'Vorschlag von kerbo. Der Ordner wird bei «Fertig» angelegt, falls er fehlt.');
  const vorschlag = await page.locator('#basis-pfad').textContent();
  const gewaehlt = join(s.kern.info.zustand, 'Meine Bausteine');
  await s.kern.meta('ordnerdialog', { antwort: gewaehlt });
  await page.click('#basis-waehlen');
  await warteBis(async () => (await page.locator('#basis-pfad').textContent()) === gewaehlt);
  await s.bereit('erster-start');
  assert.equal(await zeile(), `Vorschlag war ${vorschlag}.`);
  assert.equal(einstellungsdatei(s).base_folder, gewaehlt);

  await page.click('#import-oeffnen');
  await s.abwarten(() => s.sichtbar('einstellungen'));
  await page.click('#fertig');
  await s.abwarten(() => !s.seite('erster-start') && s.sichtbar('haupt'));
  await s.bereit('haupt');
  assert.equal(einstellungsdatei(s).first_run_done, true);
  assert.ok(existsSync(gewaehlt), 'the base folder is made');
});

seitenTest('CSV import: the chosen file is previewed and imported into a new group', { skip, kern: wirt }, async (s) => {
  const csv = join(s.kern.info.zustand, 'Kunden 2024.csv');
  writeFileSync(csv, 'abbreviation,snippet,label\nhi,Hallo %clipboard,Gruss\nsig,<b>Anna</b>,Gruss\n');
  const page = await s.zeigen('einstellungen');
  await bereitNach(s, 'einstellungen', () => document.getElementById('version').textContent !== '');
  await s.kern.meta('dateidialog', { antwort: [csv] });
  await page.click('#csv-waehlen');
  await warteBis(() => page.evaluate(() => !document.getElementById('import-vorschau').hidden));
  await s.bereit('einstellungen');
  const zeilen = await page.evaluate(() => [...document.querySelectorAll('#import-dateien tbody tr')].map((z) => [...z.cells].map((c) => c.textContent)));
  assert.deepEqual(zeilen, [
    ['hi', 'Gruss', 'Kunden 2024/gruss.md', 'Neu', ''],
    ['sig', 'Gruss', 'Kunden 2024/gruss-2.md', 'Umbenannt', ''],
  ]);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'import-ausfuehren');
  await page.keyboard.press('Enter');
  await warteBis(() => page.evaluate(() => document.getElementById('import-ergebnis').textContent !== ''));
  assert.equal(await page.locator('#import-ergebnis').textContent(), '2 Bausteine angelegt, davon 1 mit neuem Dateinamen, weil der Name schon vergeben war.');
  assert.ok(existsSync(join(s.kern.info.basis, 'Kunden 2024', 'gruss-2.md')));
});

const LAGE = { laeuft: false, letzter_abgleich: null, fehler: null, loeschen_wartet: null, stand_beschaedigt: false };
const ABGEMELDET = {
  angemeldet: false, konto_adresse: null, bestaetigt: false, konflikte: [], offen: [], lage: LAGE, anmeldung: null,
  vorschau_bau: false, seite_geraet: 'https://kerbo.ch/geraet', abgleich_selbst: true,
};

seitenTest('account: login by code through the commands, polling the view, cancelling', { skip, kern: wirt }, async (s) => {
  const code = (rest_sek, ausgang = null) => ({ ...ABGEMELDET, anmeldung: { benutzercode: 'WXYZ1234', rest_sek, ausgang } });
  await s.kern.meta('konto_skript', {
    sicht: ABGEMELDET,
    antworten: {
      anmeldung_beginnen: { wert: { benutzercode: 'WXYZ1234', rest_sek: 600, ausgang: null }, sicht_danach: code(600) },
      anmeldung_abbrechen: { sicht_danach: ABGEMELDET },
    },
  });
  const page = await s.zeigen('einstellungen');
  await bereitNach(s, 'einstellungen', () => document.getElementById('version').textContent !== '');
  await page.click('#konto [data-kennung="konto.anmelden"]');
  await warteBis(() => page.evaluate(() => document.querySelector('#konto .konto-code') !== null));
  await s.bereit('einstellungen');
  assert.equal(await page.locator('#konto .konto-code').textContent(), 'WXYZ1234');

  await s.kern.meta('konto_skript', { sicht: code(59, null) });
  await s.uhr.runFor(2000);
  await warteBis(async () => /etwa 1 Minuten/.test(await page.locator('#konto .konto-inhalt').textContent()));

  await s.kern.meta('konto_skript', { sicht: code(0, 'abgelaufen'), antworten: { anmeldung_abbrechen: { sicht_danach: ABGEMELDET } } });
  await s.uhr.runFor(2000);
  await warteBis(async () => (await page.locator('#konto .konto-inhalt').textContent()).includes('Der Code ist abgelaufen.'));
  await page.click('#konto [data-kennung="allgemein.abbrechen"]');
  await warteBis(() => page.evaluate(() => document.querySelector('#konto [data-kennung="konto.anmelden"]') !== null));
  await s.bereit('einstellungen');
  const lage = await s.kern.meta('lage');
  assert.deepEqual(lage.konto_aufrufe, [['anmeldung_beginnen', 'kerbo'], ['anmeldung_abbrechen']]);
});

seitenTest('account: an error code of a command shows as its text; conflicts are resolved by choice', { skip, kern: wirt }, async (s) => {
  const angemeldet = { ...ABGEMELDET, angemeldet: true, konto_adresse: 'anna@example.org', bestaetigt: true, konflikte: ['Briefe/a.md'] };
  await s.kern.meta('konto_skript', {
    sicht: angemeldet,
    antworten: {
      konflikt_ansicht_bauen: { wert: { lokal: 'hier <b>', server: 'dort' } },
      konflikt_entscheiden: { fehler: 'ziel_belegt' },
    },
  });
  const page = await s.zeigen('einstellungen');
  await bereitNach(s, 'einstellungen', () => document.getElementById('version').textContent !== '');
  await page.click('#konto [data-kennung="zeigen:Briefe/a.md"]');
  await warteBis(() => page.evaluate(() => document.querySelectorAll('#konto pre').length === 2));
  assert.deepEqual(await page.locator('#konto pre').allTextContents(), ['hier <b>', 'dort']);
  await page.click('#konto [data-kennung="server:Briefe/a.md"]');
  await warteBis(async () => (await page.locator('#konto .konto-meldung[role="alert"]').textContent()) !== '');
  assert.equal(await page.locator('#konto .konto-meldung[role="alert"]').textContent(), 'Am Ziel liegt auf diesem Gerät schon eine andere Datei');
  await s.bereit('einstellungen');
  const lage = await s.kern.meta('lage');
  assert.deepEqual(lage.konto_aufrufe, [['konflikt_ansicht_bauen', 'Briefe/a.md'], ['konflikt_entscheiden', 'Briefe/a.md', 'server']]);
});
