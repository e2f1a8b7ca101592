// The settings page against a scripted core: the hotkey capture, whole records written one after the other, the
// delay field's own check, the update section, the status parts, the CSV import and the footer.
import assert from 'node:assert/strict';
import { STANDARD_EINSTELLUNGEN, seitenTest, warteBis } from '../harness.mjs';
import { einstKern, STATUS } from './einst-hilfe.mjs';

// The page's start ends with asking for the version.
async function oeffnen(s) {
  const vorher = s.kern.aufrufe('version').length;
  const page = await s.zeigen('einstellungen');
  await warteBis(() => s.kern.aufrufe('version').length > vorher);
  await s.bereit('einstellungen');
  return page;
}

const geschrieben = (s) => s.kern.aufrufe('einstellungen_schreiben').map((a) => a.argumente.werte);
const text = (page, selektor) => page.locator(selektor).evaluate((e) => (e.hidden ? null : e.textContent));

// ---- Hotkey capture

// Each case: what is pressed in the field, the field's text afterwards, the error line, and what was written.
const TASTEN = [
  { tasten: ['Control+Shift+K'], feld: 'Strg + Shift + K', fehler: null, kombi: 'CommandOrControl+Shift+K' },
  { tasten: ['Shift+K'], feld: '', fehler: 'ungueltig', kombi: null },
  { tasten: ['K'], feld: '', fehler: 'ungueltig', kombi: null },
  { tasten: ['Control+Tab'], feld: '', fehler: 'ungueltig', kombi: null },
  { tasten: ['Alt+5'], feld: 'Alt + 5', fehler: null, kombi: 'Alt+5' },
  { tasten: ['Control+Alt+F5'], feld: 'Strg + Alt + F5', fehler: null, kombi: 'CommandOrControl+Alt+F5' },
  { tasten: ['Meta+Space'], feld: 'Win + Leertaste', fehler: null, kombi: 'Super+Space' },
  { tasten: ['Control+ArrowUp'], feld: 'Strg + Pfeil auf', fehler: null, kombi: 'CommandOrControl+ArrowUp' },
  { tasten: ['Control+Shift+Enter'], feld: 'Strg + Shift + Eingabetaste', fehler: null, kombi: 'CommandOrControl+Shift+Enter' },
  { tasten: ['Control+Period'], feld: 'Strg + Period', fehler: null, kombi: 'CommandOrControl+Period' },
  { tasten: ['Control+NumpadAdd'], feld: 'Strg + …', fehler: null, kombi: null },
  { tasten: ['Shift+K', 'Control+J'], feld: 'Strg + J', fehler: null, kombi: 'CommandOrControl+J' },
  // Presses that the layout makes: the letter on the key counts, digits and named keys by their place.
  { ereignisse: [{ key: 'z', code: 'KeyY', ctrlKey: true }], feld: 'Strg + Z', fehler: null, kombi: 'CommandOrControl+Z' },
  { ereignisse: [{ key: 'a', code: 'KeyQ', altKey: true, shiftKey: true }], feld: 'Alt + Shift + A', fehler: null, kombi: 'Alt+Shift+A' },
  { ereignisse: [{ key: '&', code: 'Digit1', ctrlKey: true }], feld: 'Strg + 1', fehler: null, kombi: 'CommandOrControl+1' },
  { ereignisse: [{ key: 'ö', code: 'Semicolon', ctrlKey: true }], feld: 'Strg + Semicolon', fehler: null, kombi: 'CommandOrControl+Semicolon' },
  { ereignisse: [{ key: 'π', code: 'KeyP', altKey: true }], feld: 'Alt + P', fehler: null, kombi: 'Alt+P' },
  { ereignisse: [{ key: 'Control', code: 'ControlLeft', ctrlKey: true }], feld: 'Strg + …', fehler: null, kombi: null },
  { ereignisse: [{ key: 'CapsLock', code: 'CapsLock', ctrlKey: true }], feld: 'Strg + …', fehler: null, kombi: null },
  { ereignisse: [{ key: 'Shift', code: 'ShiftLeft', shiftKey: true }], feld: 'Shift + …', fehler: null, kombi: null },
  { ereignisse: [{ key: 'Dead', code: 'IntlRo', ctrlKey: true }], feld: 'Strg + …', fehler: null, kombi: null },
];

seitenTest('hotkey capture: key sequences give these texts, errors and writes', { kern: () => einstKern() }, async (s) => {
  const page = await oeffnen(s);
  const ungueltig = 'Ungültig: bitte mit Strg, Alt oder Win kombinieren. Shift allein genügt nicht. Nichts gespeichert.';
  for (const fall of TASTEN) {
    const name = JSON.stringify(fall.tasten ?? fall.ereignisse);
    s.kern.e = { ...STANDARD_EINSTELLUNGEN };
    s.kern.protokoll.length = 0;
    await page.focus('#sprache');
    await page.focus('#kombi');
    assert.deepEqual(
      await page.evaluate(() => [document.getElementById('kombi').value, document.getElementById('kombi').placeholder]),
      ['', 'Kombination drücken …'],
      name,
    );
    for (const taste of fall.tasten ?? []) await page.keyboard.press(taste);
    for (const e of fall.ereignisse ?? []) {
      await page.evaluate((init) => {
        const ereignis = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
        document.getElementById('kombi').dispatchEvent(ereignis);
      }, e);
    }
    await s.bereit('einstellungen');
    assert.equal(await page.inputValue('#kombi'), fall.feld, name);
    assert.equal(await text(page, '#kombi-fehler'), fall.fehler ? ungueltig : null, name);
    assert.deepEqual(geschrieben(s).map((w) => w.tastenkombination), fall.kombi ? [fall.kombi] : [], name);
    await page.keyboard.press('Escape');
  }
});

seitenTest('hotkey capture: Ctrl alone, then Tab moves on; Esc restores and leaves the field', { kern: () => einstKern() }, async (s) => {
  const page = await oeffnen(s);
  await page.focus('#kombi');
  await page.keyboard.down('Control');
  assert.equal(await page.inputValue('#kombi'), 'Strg + …');
  await page.keyboard.up('Control');
  await page.keyboard.press('Tab');
  const nachTab = await page.evaluate(() => document.activeElement.id);
  assert.equal(nachTab, 'autostart');
  assert.equal(await page.inputValue('#kombi'), 'Strg + Shift + Leertaste', 'leaving shows the stored combination');
  assert.equal(await text(page, '#kombi-fehler'), null);

  await page.focus('#kombi');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'sprache');

  await page.focus('#kombi');
  await page.keyboard.press('Shift+K');
  await page.keyboard.press('Escape');
  assert.deepEqual(
    await page.evaluate(() => [document.activeElement.id, document.getElementById('kombi').value, document.getElementById('kombi').placeholder]),
    ['', 'Strg + Shift + Leertaste', ''],
  );
  assert.equal(await text(page, '#kombi-fehler'), null);
  assert.deepEqual(geschrieben(s), []);
});

seitenTest('a hotkey the core refuses: its text under the field, the stored combination shown again', { kern: () => einstKern() }, async (s) => {
  const page = await oeffnen(s);
  const schreiben = s.kern.befehle.einstellungen_schreiben;
  s.kern.befehle.einstellungen_schreiben = (a) => {
    if (a.werte.tastenkombination === 'CommandOrControl+Alt+K') throw 'Die Tastenkombination ist schon belegt.';
    return schreiben(a);
  };
  await page.focus('#kombi');
  await page.keyboard.press('Control+Alt+K');
  await s.bereit('einstellungen');
  assert.equal(await text(page, '#kombi-fehler'), 'Die Tastenkombination ist schon belegt.');
  assert.equal(await text(page, '#meldung'), null, 'not in the page warning line');
  assert.equal(await page.inputValue('#kombi'), 'Strg + Shift + Leertaste');
  assert.equal(s.kern.e.tastenkombination, 'CommandOrControl+Shift+Space');
  assert.equal(s.kern.aufrufe('einstellungen_lesen').length >= 3, true, 'the view is read again after the refusal');
});

// ---- Writes

const FELDER = ['basisordner', 'tastenkombination', 'autostart', 'thema', 'sprache', 'protokoll', 'warten_ms', 'erster_start_erledigt', 'abgleich_selbst', 'aktualisierung'];

seitenTest('every change writes the whole record, laid over the settings as they stand', { kern: () => einstKern() }, async (s) => {
  const page = await oeffnen(s);
  const faelle = [
    { tun: () => page.click('#autostart'), soll: { autostart: true } },
    { tun: () => page.click('#autostart'), soll: { autostart: false } },
    { tun: () => page.check('input[name="thema"][value="dunkel"]'), soll: { thema: 'dunkel' } },
    { tun: () => page.selectOption('#sprache', 'it'), soll: { sprache: 'it' } },
    { tun: () => page.click('#protokoll'), soll: { protokoll: true } },
    { tun: () => page.check('input[name="update"][value="manuell"]'), soll: { aktualisierung: 'manuell' } },
    { tun: () => page.fill('#warten', '2000').then(() => page.press('#warten', 'Enter')), soll: { warten_ms: 2000 } },
    { tun: () => page.fill('#warten', '55').then(() => page.press('#warten', 'Tab')), soll: { warten_ms: 55 } },
  ];
  let stand = { ...STANDARD_EINSTELLUNGEN };
  for (const { tun, soll } of faelle) {
    s.kern.protokoll.length = 0;
    await tun();
    await s.bereit('einstellungen');
    stand = { ...stand, ...soll };
    assert.deepEqual(geschrieben(s), [stand], JSON.stringify(soll));
    assert.deepEqual(Object.keys(geschrieben(s)[0]), FELDER, 'all ten fields in their order');
  }
  await warteBis(() => page.evaluate(() => document.documentElement.lang === 'it'));
  const bild = await page.evaluate(() => ({
    autostart: document.getElementById('autostart').getAttribute('aria-checked'),
    thema: document.querySelector('input[name="thema"]:checked').value,
    attr: document.documentElement.getAttribute('data-thema'),
    sprache: document.getElementById('sprache').value,
    protokoll: document.getElementById('protokoll').getAttribute('aria-checked'),
    update: document.querySelector('input[name="update"]:checked').value,
    lang: document.documentElement.lang,
  }));
  assert.deepEqual(bild, { autostart: 'false', thema: 'dunkel', attr: 'dunkel', sprache: 'it', protokoll: 'true', update: 'manuell', lang: 'it' });
});

seitenTest('the delay field takes whole numbers within the bounds only, by its own check', { kern: () => einstKern() }, async (s) => {
  const page = await oeffnen(s);
  const faelle = [
    { wert: '45', ok: false },
    { wert: '2001', ok: false },
    { wert: '12.5', ok: false },
    { wert: '', ok: false },
    { wert: '-60', ok: false },
    { wert: '1e3', ok: false },
    { wert: '50', ok: true },
    { wert: '2000', ok: true },
    { wert: '333', ok: true },
  ];
  assert.equal(await text(page, '#warten-hilfe'), 'So lange wartet kerbo nach dem Einsetzen, bevor es deine Zwischenablage zurücklegt: 50 bis 2000 ms. Erscheint in einem langsamen Programm der alte Inhalt, erhöhe den Wert.');
  assert.deepEqual(await page.evaluate(() => [warten.min, warten.max, warten.step].map(String)), ['50', '2000', '10']);
  for (const { wert, ok } of faelle) {
    s.kern.protokoll.length = 0;
    await page.fill('#warten', wert);
    await page.press('#warten', 'Enter');
    await s.bereit('einstellungen');
    const ist = {
      geschrieben: geschrieben(s).map((w) => w.warten_ms),
      fehler: await text(page, '#warten-fehler'),
      markiert: await page.getAttribute('#warten', 'aria-invalid'),
    };
    assert.deepEqual(
      ist,
      ok
        ? { geschrieben: [Number(wert)], fehler: null, markiert: null }
        : { geschrieben: [], fehler: 'Bitte eine ganze Zahl zwischen 50 und 2000 eingeben.', markiert: 'true' },
      wert,
    );
  }
});

seitenTest('writes run one after the other, each on the settings the previous one left', { kern: () => einstKern() }, async (s) => {
  const page = await oeffnen(s);
  const schreiben = s.kern.befehle.einstellungen_schreiben;
  const offen = [];
  s.kern.befehle.einstellungen_schreiben = (a) => new Promise((fertig) => offen.push(() => fertig(schreiben(a))));
  await page.click('#autostart');
  await warteBis(() => offen.length === 1);
  await page.click('#autostart');
  await page.check('input[name="thema"][value="dunkel"]');
  await page.click('#protokoll');
  assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-thema')), 'dunkel', 'the theme shows before the write is answered');
  for (let n = 1; n <= 4; n++) {
    await warteBis(() => offen.length === n);
    assert.equal(geschrieben(s).length, n, 'one write at a time');
    offen[n - 1]();
  }
  await s.bereit('einstellungen');
  assert.deepEqual(
    geschrieben(s).map((w) => [w.autostart, w.thema, w.protokoll]),
    [
      [true, 'system', null],
      [false, 'system', null],
      [false, 'dunkel', null],
      [false, 'dunkel', true],
    ],
  );
});

seitenTest('a failed write: its text in the warning line, the controls back to the stored values', { kern: () => einstKern() }, async (s) => {
  const page = await oeffnen(s);
  s.kern.befehle.einstellungen_schreiben = () => {
    throw 'Einstellungen nicht gespeichert: Datenträger voll';
  };
  await page.check('input[name="thema"][value="hell"]');
  await s.bereit('einstellungen');
  assert.equal(await text(page, '#meldung'), 'Einstellungen nicht gespeichert: Datenträger voll');
  assert.deepEqual(
    await page.evaluate(() => [document.querySelector('input[name="thema"]:checked').value, document.documentElement.getAttribute('data-thema')]),
    ['system', null],
  );
  s.kern.befehle.einstellungen_schreiben = () => null;
  await page.click('#autostart');
  await s.bereit('einstellungen');
  assert.equal(await text(page, '#meldung'), null, 'the next write clears the line');
});

seitenTest('the base folder: a chosen folder is written, a cancelled dialog writes nothing', { kern: () => einstKern() }, async (s) => {
  const antworten = ['/home/anna/Texte', null];
  s.kern.befehle.ordner_waehlen = () => antworten.shift();
  const page = await oeffnen(s);
  await page.click('#basis-waehlen');
  await s.bereit('einstellungen');
  await page.click('#basis-waehlen');
  await s.bereit('einstellungen');
  assert.deepEqual(geschrieben(s).map((w) => w.basisordner), ['/home/anna/Texte']);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('basis-pfad').textContent, document.getElementById('basis-pfad').title]), ['/home/anna/Texte', '/home/anna/Texte']);
});

// ---- Update section

const ZEIT = 1741940000;

seitenTest('update states: the line, the install button and what is disabled', { kern: () => einstKern() }, async (s) => {
  const faelle = [
    { stand: { stand: 'aus', version: null, gesucht: null }, zeile: 'Aktualisierungen sind in dieser Fassung ausgeschaltet.', aus: true, installieren: null },
    { stand: { stand: 'aktuell', version: null, gesucht: null }, zeile: 'Noch nie gesucht.', aus: false, installieren: null },
    { stand: { stand: 'aktuell', version: null, gesucht: 0 }, zeile: 'Noch nie gesucht.', aus: false, installieren: null },
    { stand: { stand: 'aktuell', version: null, gesucht: ZEIT }, zeile: 'zuletzt', aus: false, installieren: null },
    { stand: { stand: 'verfuegbar', version: '0.3.0', gesucht: ZEIT }, zeile: 'Fassung 0.3.0 ist verfügbar.', aus: false, installieren: 'Fassung 0.3.0 installieren' },
    { fehler: 'Kein Zugriff', zeile: 'Kein Zugriff', aus: false, installieren: null },
  ];
  for (const fall of faelle) {
    s.kern.befehle.aktualisierung_sicht = () => {
      if (fall.fehler) throw fall.fehler;
      return fall.stand;
    };
    const page = await oeffnen(s);
    const ist = await page.evaluate(() => ({
      zeile: document.getElementById('update-stand').textContent,
      suchenAus: document.getElementById('update-suchen').disabled,
      radiosAus: [...document.querySelectorAll('input[name="update"]')].map((r) => r.disabled),
      installieren: document.getElementById('update-installieren').hidden ? null : document.getElementById('update-installieren').textContent,
      zuletzt: `Zuletzt gesucht: ${new Intl.DateTimeFormat('de', { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(1741940000000))}`,
    }));
    assert.equal(ist.zeile, fall.zeile === 'zuletzt' ? ist.zuletzt : fall.zeile, JSON.stringify(fall));
    assert.deepEqual([ist.suchenAus, ist.radiosAus, ist.installieren], [fall.aus, [fall.aus, fall.aus, fall.aus], fall.installieren], JSON.stringify(fall));
    await s.schliessenAnfragen('einstellungen');
  }
});

seitenTest('update search: running, up to date, found, failed; reopening shows the last time again', { kern: () => einstKern() }, async (s) => {
  s.kern.befehle.aktualisierung_sicht = () => ({ stand: 'aktuell', version: null, gesucht: ZEIT });
  let antwort;
  s.kern.befehle.aktualisierung_suchen = () => new Promise((fertig) => (antwort = fertig));
  let page = await oeffnen(s);
  const zustand = () =>
    page.evaluate(() => ({
      zeile: document.getElementById('update-stand').textContent,
      aus: document.getElementById('update-suchen').disabled,
      installieren: document.getElementById('update-installieren').hidden ? null : document.getElementById('update-installieren').textContent,
    }));
  await page.click('#update-suchen');
  await warteBis(() => antwort);
  assert.deepEqual(await zustand(), { zeile: 'Suche läuft …', aus: true, installieren: null });
  antwort({ stand: 'aktuell', version: null, gesucht: ZEIT + 60 });
  await s.bereit('einstellungen');
  assert.deepEqual(await zustand(), { zeile: 'kerbo ist aktuell.', aus: false, installieren: null });

  s.kern.befehle.aktualisierung_suchen = () => ({ stand: 'verfuegbar', version: '0.3.0', gesucht: ZEIT });
  await page.click('#update-suchen');
  await s.bereit('einstellungen');
  assert.deepEqual(await zustand(), { zeile: 'Fassung 0.3.0 ist verfügbar.', aus: false, installieren: 'Fassung 0.3.0 installieren' });

  s.kern.befehle.aktualisierung_suchen = () => {
    throw 'Es läuft bereits eine Suche.';
  };
  await page.click('#update-suchen');
  await s.bereit('einstellungen');
  assert.equal((await zustand()).zeile, 'Es läuft bereits eine Suche.');
  assert.equal((await zustand()).aus, false);

  await s.schliessenAnfragen('einstellungen');
  page = await oeffnen(s);
  assert.match((await zustand()).zeile, /^Zuletzt gesucht: /);
});

seitenTest('update installation: false reloads the section, a failure is told, the button waits meanwhile', { kern: () => einstKern() }, async (s) => {
  let sicht = { stand: 'verfuegbar', version: '0.3.0', gesucht: ZEIT };
  s.kern.befehle.aktualisierung_sicht = () => sicht;
  const page = await oeffnen(s);
  let antwort;
  s.kern.befehle.aktualisierung_installieren = () => new Promise((fertig, fehler) => (antwort = { fertig, fehler }));
  await page.click('#update-installieren');
  await warteBis(() => antwort);
  assert.deepEqual(
    await page.evaluate(() => [document.getElementById('update-stand').textContent, document.getElementById('update-installieren').disabled]),
    ['Wird geladen und installiert …', true],
  );
  antwort.fehler('Die neue Fassung wurde nicht installiert: Ihre Signatur ist ungültig.');
  await s.bereit('einstellungen');
  assert.deepEqual(
    await page.evaluate(() => [document.getElementById('update-stand').textContent, document.getElementById('update-installieren').disabled]),
    ['Die neue Fassung wurde nicht installiert: Ihre Signatur ist ungültig.', false],
  );
  sicht = { stand: 'aktuell', version: null, gesucht: ZEIT };
  s.kern.befehle.aktualisierung_installieren = () => false;
  await page.click('#update-installieren');
  await s.bereit('einstellungen');
  assert.equal(await page.evaluate(() => document.getElementById('update-installieren').hidden), true);
  assert.match(await text(page, '#update-stand'), /^Zuletzt gesucht: /);
});

// ---- Status parts, footer, language

seitenTest('status parts follow the status and its event', { kern: () => einstKern() }, async (s) => {
  const page = await oeffnen(s);
  const teile = () =>
    page.evaluate(() => ({
      umgebung: !document.getElementById('basis-umgebung').hidden,
      protokoll: document.getElementById('protokoll-pfad').textContent,
      sicher: document.getElementById('sichere-eingabe').hidden ? null : document.getElementById('sichere-eingabe').textContent,
      mac: [...document.querySelectorAll('[data-nur="mac"]')].every((e) => e.hidden),
      win: [...document.querySelectorAll('[data-nur="win"]')].every((e) => !e.hidden),
    }));
  assert.deepEqual(await teile(), { umgebung: false, protokoll: 'Datei: /tmp/zustand/kerbo/logs/kerbo.log', sicher: null, mac: true, win: true });
  await s.ereignis('status-geaendert', {
    ...STATUS,
    basis_aus_umgebung: true,
    protokoll_datei: '/x/<b>.log',
    sichere_eingabe: { programm: 'Terminal', hinweis: 'Ein Passwortfeld ist offen.' },
  });
  assert.deepEqual(await teile(), {
    umgebung: true,
    protokoll: 'Datei: /x/<b>.log',
    sicher: 'Sichere Eingabe aktiv (Terminal): kerbo erkennt gerade keine Kürzel. Ein Passwortfeld ist offen.',
    mac: true,
    win: true,
  });
});

seitenTest('footer: the version line and the about window', { kern: () => einstKern() }, async (s) => {
  const page = await oeffnen(s);
  assert.equal(await text(page, '#version'), 'kerbo Version 0.2.0 (Download, x86_64)');
  await page.click('#ueber');
  await s.bereit('einstellungen');
  assert.deepEqual(s.kern.aufrufe('fenster_oeffnen').map((a) => a.argumente), [{ name: 'ueber' }]);
  s.kern.befehle.version = () => {
    throw 'weg';
  };
  await s.schliessenAnfragen('einstellungen');
  const wieder = await oeffnen(s);
  assert.equal(await text(wieder, '#version'), '');
});

seitenTest('a language change redraws the settings, the status parts, the footer and the import', { kern: () => einstKern() }, async (s) => {
  s.kern.befehle.csv_waehlen = () => ['/tmp/a.csv'];
  s.kern.befehle.import_vorschau = () => [{ datei: '/tmp/a.csv', gruppe: 'a', eintraege: [{ kuerzel: 'x', titel: 'X', inhalt: 'x', ziel: 'a/x.md', status: 'neu', hinweis: null }], fehler: null }];
  const page = await oeffnen(s);
  await page.click('#csv-waehlen');
  await s.bereit('einstellungen');
  await page.selectOption('#sprache', 'en');
  await warteBis(() => page.evaluate(() => document.documentElement.lang === 'en'));
  await s.bereit('einstellungen');
  assert.equal(await page.inputValue('#kombi'), 'Ctrl + Shift + Space');
  assert.equal(await text(page, '#protokoll-pfad'), 'File: /tmp/zustand/kerbo/logs/kerbo.log');
  assert.equal(await text(page, '#update-stand'), 'Never checked yet.');
  assert.equal(await page.locator('#import-dateien th').first().textContent(), 'Shortcut');
  assert.equal(await page.locator('#import-dateien .marke-ok').textContent(), 'New');
  assert.equal(await page.locator('#konto .konto-block p').first().textContent(), 'How to sign in: choose “Sign in”. Right here, in the Account section, a code of 8 letters then appears. Enter this code in the browser on the “Connect device” page.');
});

// ---- CSV import

const EINTRAG = (kuerzel, titel, ziel, status, hinweis = null) => ({ kuerzel, titel, inhalt: 'x', ziel, status, hinweis });

seitenTest('import: preview per file, the focus on Import, cancel, run and the result sentences', { kern: () => einstKern() }, async (s) => {
  const vorschau = [
    { datei: '/tmp/Kunden.csv', gruppe: 'Kunden', eintraege: [EINTRAG(';hi', 'Hallo <b>', 'Kunden/hallo.md', 'neu'), EINTRAG('', 'Ohne', 'Kunden/ohne-2.md', 'umbenannt', 'Makros wie Datumsangaben wurden nicht übernommen.')], fehler: null },
    { datei: '/tmp/kaputt.csv', gruppe: 'kaputt', eintraege: [], fehler: 'Datei nicht lesbar: kein Zugriff' },
    { datei: '/tmp/eins.csv', gruppe: 'eins', eintraege: [EINTRAG('e', 'E', 'eins/e.md', 'neu')], fehler: null },
  ];
  const auswahl = [['/tmp/Kunden.csv', '/tmp/kaputt.csv', '/tmp/eins.csv'], [], ['/tmp/Kunden.csv'], ['/tmp/Kunden.csv']];
  s.kern.befehle.csv_waehlen = () => auswahl.shift();
  s.kern.befehle.import_vorschau = ({ dateien }) => vorschau.filter((v) => dateien.includes(v.datei));
  const ergebnisse = [{ angelegt: 5, umbenannt: 2, fehler: [] }, { angelegt: 1, umbenannt: 0, fehler: ['Gruppe x: kein Platz', 'x/y.md: <kaputt>'] }];
  s.kern.befehle.import_ausfuehren = () => ergebnisse.shift();
  const page = await oeffnen(s);

  await page.click('#csv-waehlen');
  await s.bereit('einstellungen');
  const bild = await page.evaluate(() => ({
    fokus: document.activeElement.id,
    bloecke: [...document.querySelectorAll('.einst-import-datei')].map((b) => ({
      kopf: b.querySelector('.einst-import-kopf').textContent,
      pfad: b.querySelector('.pfad').textContent,
      fehler: b.querySelector('.hinweis-warn')?.textContent ?? null,
      region: b.querySelector('[role="region"]') && [b.querySelector('[role="region"]').getAttribute('aria-label'), b.querySelector('[role="region"]').tabIndex, b.querySelector('caption').textContent],
      zeilen: [...b.querySelectorAll('tbody tr')].map((z) => [...z.cells].map((c) => c.textContent)),
      chips: [...b.querySelectorAll('tbody .chip-kuerzel')].map((c) => c.textContent),
      pillen: [...b.querySelectorAll('tbody .marke-ok, tbody .marke-warn')].map((c) => c.className),
    })),
    kopfzeile: [...document.querySelectorAll('.einst-import-datei thead th')].slice(0, 5).map((c) => c.textContent),
  }));
  assert.equal(bild.fokus, 'import-ausfuehren');
  assert.deepEqual(bild.kopfzeile, ['Kürzel', 'Titel', 'Datei', 'Status', 'Hinweise']);
  assert.deepEqual(bild.bloecke, [
    {
      kopf: 'GruppeKunden2 Bausteine',
      pfad: '/tmp/Kunden.csv',
      fehler: null,
      region: ['Vorschau der Gruppe «Kunden»', 0, 'Vorschau der Gruppe «Kunden»'],
      zeilen: [
        [';hi', 'Hallo <b>', 'Kunden/hallo.md', 'Neu', ''],
        ['', 'Ohne', 'Kunden/ohne-2.md', 'Umbenannt', 'Makros wie Datumsangaben wurden nicht übernommen.'],
      ],
      chips: [';hi'],
      pillen: ['marke-ok', 'marke-warn'],
    },
    { kopf: 'Gruppekaputt0 Bausteine', pfad: '/tmp/kaputt.csv', fehler: 'Datei nicht lesbar: kein Zugriff', region: null, zeilen: [], chips: [], pillen: [] },
    {
      kopf: 'Gruppeeins1 Baustein',
      pfad: '/tmp/eins.csv',
      fehler: null,
      region: ['Vorschau der Gruppe «eins»', 0, 'Vorschau der Gruppe «eins»'],
      zeilen: [['e', 'E', 'eins/e.md', 'Neu', '']],
      chips: ['e'],
      pillen: ['marke-ok'],
    },
  ]);

  await page.click('#csv-waehlen');
  await s.bereit('einstellungen');
  assert.equal(await page.evaluate(() => document.getElementById('import-vorschau').hidden), false, 'a cancelled dialog keeps the preview');
  await page.click('#import-abbrechen');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('import-vorschau').hidden, document.activeElement.id]), [true, 'csv-waehlen']);

  for (const satz of [
    ['5 Bausteine angelegt, davon 2 mit neuem Dateinamen, weil der Name schon vergeben war.'],
    ['1 Baustein angelegt.', 'Gruppe x: kein Platz', 'x/y.md: <kaputt>'],
  ]) {
    await page.click('#csv-waehlen');
    await s.bereit('einstellungen');
    await page.click('#import-ausfuehren');
    await s.bereit('einstellungen');
    const ist = await page.evaluate(() => ({
      saetze: [...document.querySelectorAll('#import-ergebnis p')].map((p) => [p.className, p.textContent]),
      vorschau: document.getElementById('import-vorschau').hidden,
      fokus: document.activeElement.id,
    }));
    assert.deepEqual(ist, {
      saetze: satz.map((t, i) => [i === 0 ? 'hinweis-ok' : 'hinweis-warn', t]),
      vorschau: true,
      fokus: 'csv-waehlen',
    });
  }
  assert.deepEqual(s.kern.aufrufe('import_ausfuehren').map((a) => a.argumente.dateien), [['/tmp/Kunden.csv'], ['/tmp/Kunden.csv']]);
});

seitenTest('import: nothing to import disables the button; failures go to the warning line', { kern: () => einstKern() }, async (s) => {
  s.kern.befehle.csv_waehlen = () => ['/tmp/leer.csv'];
  s.kern.befehle.import_vorschau = () => [{ datei: '/tmp/leer.csv', gruppe: 'leer', eintraege: [], fehler: null }];
  const page = await oeffnen(s);
  await page.click('#csv-waehlen');
  await s.bereit('einstellungen');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('import-ausfuehren').disabled, document.activeElement.id]), [true, 'import-abbrechen']);

  s.kern.befehle.import_vorschau = () => [{ datei: '/tmp/a.csv', gruppe: 'a', eintraege: [EINTRAG('a', 'A', 'a/a.md', 'neu')], fehler: null }];
  s.kern.befehle.import_ausfuehren = () => {
    throw 'Basisordner fehlt';
  };
  await page.click('#csv-waehlen');
  await s.bereit('einstellungen');
  await page.click('#import-ausfuehren');
  await s.bereit('einstellungen');
  assert.deepEqual(
    await page.evaluate(() => [document.getElementById('import-ausfuehren').disabled, document.getElementById('import-vorschau').hidden, document.getElementById('meldung').textContent]),
    [false, false, 'Basisordner fehlt'],
  );
  s.kern.befehle.csv_waehlen = () => {
    throw 'Dialog kaputt';
  };
  await page.click('#csv-waehlen');
  await s.bereit('einstellungen');
  assert.equal(await text(page, '#meldung'), 'Dialog kaputt');
});
