// Settings page: every change is written as the whole settings record and read back at once; the hotkey capture,
// updates, the log, the CSV import and the account section.
import { invoke, listen } from './api.js';
import { i18nLaden, sprache, spracheFolgen, t } from './i18n.js';
import {
  $,
  einstellungenAendern,
  el,
  fehlerText,
  freigabeMarke,
  istMac,
  schalterSetzen,
  themaSetzen,
  versionText,
} from './gemeinsam.js';
import { kontoEinrichten, zeichnen as kontoZeichnen } from './konto.js';

const kombi = $('#kombi');
const warten = $('#warten');

let e = null;
let aufnahme = false;
let status = null;
let version = null;
let dateien = null;
let vorschau = null;
let ergebnis = null;
let importLaeuft = false;
let update = null;
let updateZusatz = null;
let updateSucht = false;
let updateInstalliert = false;
let kombiFehler = null;
let wartenFehler = false;

// A text to show, kept as its key where it has one, so that a language change shows it in the new language.
const anzeigen = (x) => (x === null ? '' : x.schluessel ? t(x.schluessel, x.werte) : x.text);

function meldung(text) {
  const zeile = $('#meldung');
  zeile.textContent = text ?? '';
  zeile.hidden = !text;
}

// ---- Hotkey display and capture

function tasteAnzeige(teil) {
  switch (teil) {
    case 'CommandOrControl':
      return istMac ? t('taste.befehl.mac') : t('taste.befehl.win');
    case 'Control':
      return istMac ? t('taste.control.mac') : t('taste.control.win');
    case 'Alt':
      return istMac ? t('taste.alt.mac') : t('taste.alt.win');
    case 'Super':
      return t('taste.super');
    case 'Shift':
      return t('taste.shift');
    case 'Space':
      return t('taste.space');
    case 'Enter':
      return t('taste.enter');
    case 'ArrowUp':
      return t('taste.pfeilAuf');
    case 'ArrowDown':
      return t('taste.pfeilAb');
    case 'ArrowLeft':
      return t('taste.pfeilLinks');
    case 'ArrowRight':
      return t('taste.pfeilRechts');
    default:
      return teil;
  }
}

const kombiAnzeige = (kombination) => String(kombination ?? '').split('+').filter(Boolean).map(tasteAnzeige).join(' + ');

const BENANNT = new Set([
  'Space', 'Enter', 'Tab', 'Backspace', 'Delete', 'Insert', 'Home', 'End', 'PageUp', 'PageDown', 'ArrowUp',
  'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Minus', 'Equal', 'BracketLeft', 'BracketRight', 'Backslash', 'Semicolon',
  'Quote', 'Backquote', 'Comma', 'Period', 'Slash', 'IntlBackslash',
]);
const MODIFIKATOR = /^(Shift|Control|Alt|Meta|OS|CapsLock|Fn)/;

// The main key of a press. A letter is the one the layout puts on the key (on QWERTZ and AZERTY the physical code
// names another letter than the one pressed); digits and named keys come from the physical code.
function hauptTaste(ereignis) {
  const code = ereignis.code ?? '';
  if (MODIFIKATOR.test(code)) return null;
  if (/^[A-Za-z]$/.test(ereignis.key ?? '')) return ereignis.key.toUpperCase();
  if (/^Key[A-Z]$/.test(code)) return code.slice(3);
  if (/^Digit[0-9]$/.test(code)) return code.slice(5);
  if (/^F([1-9]|1[0-9]|2[0-4])$/.test(code)) return code;
  return BENANNT.has(code) ? code : null;
}

function modifikatoren(ereignis) {
  const teile = [];
  if (istMac) {
    if (ereignis.metaKey) teile.push('CommandOrControl');
    if (ereignis.ctrlKey) teile.push('Control');
  } else {
    if (ereignis.ctrlKey) teile.push('CommandOrControl');
    if (ereignis.metaKey) teile.push('Super');
  }
  if (ereignis.altKey) teile.push('Alt');
  if (ereignis.shiftKey) teile.push('Shift');
  return teile;
}

function kombiFehlerZeigen() {
  const zeile = $('#kombi-fehler');
  zeile.textContent = anzeigen(kombiFehler);
  zeile.hidden = kombiFehler === null;
}

const gespeicherteKombi = () => kombiAnzeige(e?.tastenkombination);

async function kombiTaste(ereignis) {
  if (ereignis.key === 'Tab' && !ereignis.ctrlKey && !ereignis.metaKey && !ereignis.altKey) return;
  const teile = modifikatoren(ereignis);
  ereignis.preventDefault();
  if (ereignis.key === 'Escape' && teile.length === 0) {
    kombiFehler = null;
    kombiFehlerZeigen();
    kombi.value = gespeicherteKombi();
    kombi.blur();
    return;
  }
  const haupt = hauptTaste(ereignis);
  if (haupt === null) {
    kombi.value = teile.length > 0 ? `${teile.map(tasteAnzeige).join(' + ')} + …` : '';
    return;
  }
  if (!(ereignis.ctrlKey || ereignis.metaKey || ereignis.altKey) || haupt === 'Tab') {
    kombi.value = '';
    kombiFehler = { schluessel: istMac ? 'einst.kombi.ungueltig.mac' : 'einst.kombi.ungueltig.win' };
    kombiFehlerZeigen();
    return;
  }
  const kombination = [...teile, haupt].join('+');
  kombi.value = kombiAnzeige(kombination);
  kombiFehler = null;
  kombiFehlerZeigen();
  const fehler = await schreiben({ tastenkombination: kombination });
  if (fehler) {
    kombiFehler = { text: fehler };
    kombiFehlerZeigen();
  }
  kombi.value = gespeicherteKombi();
}

// ---- Reading and writing the settings

async function lesen() {
  try {
    e = await invoke('einstellungen_lesen');
    themaSetzen(e?.thema);
  } catch (fehler) {
    meldung(fehlerText(fehler));
  }
  zeichnen();
}

// Writes one change as the whole record and reads the view again in every case, so that a refused value leaves
// the controls. The error text is handed back for the caller to show.
async function schreiben(aenderung) {
  if (!e) return null;
  meldung('');
  let fehler = null;
  try {
    await einstellungenAendern(aenderung);
  } catch (f) {
    fehler = fehlerText(f);
  }
  await lesen();
  return fehler;
}

async function schreibenMitMeldung(aenderung) {
  const fehler = await schreiben(aenderung);
  if (fehler) meldung(fehler);
}

function radioSetzen(name, wert) {
  for (const radio of document.querySelectorAll(`input[name="${name}"]`)) radio.checked = radio.value === wert;
}

function wartenFehlerZeigen() {
  const zeile = $('#warten-fehler');
  zeile.textContent = wartenFehler && e ? t('einst.warten.fehler', { min: e.warten_min, max: e.warten_max }) : '';
  zeile.hidden = !wartenFehler;
  if (wartenFehler) warten.setAttribute('aria-invalid', 'true');
  else warten.removeAttribute('aria-invalid');
}

function zeichnen() {
  if (!e) return;
  const pfad = $('#basis-pfad');
  pfad.textContent = e.basis_wirksam;
  pfad.title = e.basis_wirksam;
  if (!aufnahme) kombi.value = gespeicherteKombi();
  schalterSetzen($('#autostart'), e.autostart === true);
  radioSetzen('thema', e.thema || 'system');
  $('#sprache').value = e.sprache || 'system';
  if (document.activeElement !== warten) warten.value = String(e.warten_ms);
  warten.min = String(e.warten_min);
  warten.max = String(e.warten_max);
  $('#warten-hilfe').textContent = t('einst.warten.hilfe', { min: e.warten_min, max: e.warten_max });
  wartenFehlerZeigen();
  schalterSetzen($('#protokoll'), e.protokoll_an === true);
  radioSetzen('update', e.aktualisierung);
}

// A whole number within the view's bounds, judged by the page itself and not by the field's step.
function wartenUebernehmen() {
  if (!e) return;
  const text = warten.value.trim();
  const zahl = /^\d+$/.test(text) ? Number(text) : Number.NaN;
  wartenFehler = !(zahl >= e.warten_min && zahl <= e.warten_max);
  wartenFehlerZeigen();
  if (!wartenFehler) schreibenMitMeldung({ warten_ms: zahl });
}

async function basisWaehlen() {
  let ordner;
  try {
    ordner = await invoke('ordner_waehlen');
  } catch (fehler) {
    meldung(fehlerText(fehler));
    return;
  }
  if (typeof ordner === 'string' && ordner !== '') await schreibenMitMeldung({ basisordner: ordner });
}

// ---- Update section

function zeitText(sekunden) {
  return new Intl.DateTimeFormat(sprache, { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(sekunden * 1000));
}

function updateZeichnen() {
  const stand = update?.stand;
  const aus = stand === 'aus';
  const installieren = $('#update-installieren');
  installieren.hidden = stand !== 'verfuegbar';
  installieren.textContent = stand === 'verfuegbar' ? t('einst.update.installieren', { version: update.version }) : '';
  installieren.disabled = updateInstalliert;
  $('#update-suchen').disabled = aus || updateSucht;
  for (const radio of document.querySelectorAll('input[name="update"]')) radio.disabled = aus;
  let text = anzeigen(updateZusatz);
  if (!text && update) {
    if (aus) text = t('einst.update.aus');
    else if (stand === 'verfuegbar') text = t('einst.update.verfuegbar', { version: update.version });
    else if (!update.gesucht) text = t('einst.update.nie');
    else text = t('einst.update.zuletzt', { zeit: zeitText(update.gesucht) });
  }
  $('#update-stand').textContent = text;
}

async function updateLesen() {
  try {
    update = await invoke('aktualisierung_sicht');
    updateZusatz = null;
  } catch (fehler) {
    updateZusatz = { text: fehlerText(fehler) };
  }
  updateZeichnen();
}

async function updateSuchen() {
  updateSucht = true;
  updateZusatz = { schluessel: 'einst.update.sucht' };
  updateZeichnen();
  try {
    update = await invoke('aktualisierung_suchen');
    updateZusatz = update?.stand === 'aktuell' ? { schluessel: 'einst.update.aktuell' } : null;
  } catch (fehler) {
    updateZusatz = { text: fehlerText(fehler) };
  }
  updateSucht = false;
  updateZeichnen();
}

async function updateInstallieren() {
  updateInstalliert = true;
  updateZusatz = { schluessel: 'einst.update.laedt' };
  updateZeichnen();
  try {
    // Success restarts the program and never answers; false means there was nothing to install.
    const antwort = await invoke('aktualisierung_installieren');
    if (antwort === false) await updateLesen();
  } catch (fehler) {
    updateZusatz = { text: fehlerText(fehler) };
  }
  updateInstalliert = false;
  updateZeichnen();
}

// ---- Status parts and version

function statusZeichnen() {
  $('#basis-umgebung').hidden = status?.basis_aus_umgebung !== true;
  const pfad = $('#protokoll-pfad');
  pfad.textContent = status ? t('einst.protokoll.datei', { pfad: status.protokoll_datei }) : '';
  pfad.title = status?.protokoll_datei ?? '';
  if (status) {
    $('#pille-eingabeueberwachung').replaceChildren(freigabeMarke(status.eingabeueberwachung));
    $('#pille-bedienungshilfen').replaceChildren(freigabeMarke(status.bedienungshilfen));
  }
  const sicher = status?.sichere_eingabe;
  const zeile = $('#sichere-eingabe');
  zeile.textContent = sicher ? t('einst.rechte.gesperrt', { programm: sicher.programm, hinweis: sicher.hinweis }) : '';
  zeile.hidden = !sicher;
}

function versionZeichnen() {
  $('#version').textContent = version ? `kerbo ${versionText(version)}` : '';
}

// ---- CSV import

const anzahlText = (n) => (n === 1 ? t('einst.import.einBaustein') : t('einst.import.bausteine', { anzahl: n }));

function statusPille(status) {
  return status === 'neu'
    ? el('span', { class: 'marke-ok' }, t('einst.import.status.neu'))
    : el('span', { class: 'marke-warn' }, t('einst.import.status.umbenannt'));
}

function importTabelle(datei) {
  const name = t('einst.import.vorschauGruppe', { gruppe: datei.gruppe });
  const spalten = [
    'einst.import.spalte.kuerzel',
    'einst.import.spalte.titel',
    'einst.import.spalte.ziel',
    'einst.import.spalte.status',
    'einst.import.spalte.hinweise',
  ];
  return el(
    'div',
    { class: 'einst-tabelle', role: 'region', tabindex: '0', 'aria-label': name },
    el(
      'table',
      {},
      el('caption', { class: 'sr-nur' }, name),
      el('thead', {}, el('tr', {}, spalten.map((k) => el('th', { scope: 'col' }, t(k))))),
      el(
        'tbody',
        {},
        datei.eintraege.map((x) =>
          el(
            'tr',
            {},
            el('td', {}, x.kuerzel ? el('span', { class: 'chip-kuerzel' }, x.kuerzel) : null),
            el('td', {}, x.titel),
            el('td', { class: 'einst-ziel' }, x.ziel),
            el('td', {}, statusPille(x.status)),
            el('td', { class: 'zweittext' }, x.hinweis ?? ''),
          ),
        ),
      ),
    ),
  );
}

function importDatei(datei) {
  const eintraege = Array.isArray(datei.eintraege) ? datei.eintraege : [];
  return el(
    'div',
    { class: 'einst-import-datei' },
    el(
      'div',
      { class: 'einst-import-kopf' },
      el('span', { class: 'etikett' }, t('einst.import.gruppe')),
      el('span', { class: 'einst-import-gruppe' }, datei.gruppe),
      el('span', { class: 'zweittext klein' }, anzahlText(eintraege.length)),
    ),
    el('p', { class: 'pfad', title: datei.datei }, datei.datei),
    datei.fehler ? el('p', { class: 'hinweis-warn' }, datei.fehler) : null,
    eintraege.length > 0 ? importTabelle({ ...datei, eintraege }) : null,
  );
}

function importZeichnen() {
  $('#import-vorschau').hidden = !vorschau;
  if (vorschau) {
    $('#import-dateien').replaceChildren(...vorschau.map(importDatei));
    $('#import-ausfuehren').disabled = importLaeuft || vorschau.every((d) => !(d.eintraege?.length > 0));
  }
  const bereich = $('#import-ergebnis');
  if (!ergebnis) {
    bereich.replaceChildren();
    return;
  }
  const bausteine = anzahlText(ergebnis.angelegt);
  const satz = ergebnis.umbenannt
    ? t('einst.import.ergebnisUmbenannt', { bausteine, umbenannt: ergebnis.umbenannt })
    : t('einst.import.ergebnis', { bausteine });
  bereich.replaceChildren(
    el('p', { class: 'hinweis-ok' }, satz),
    ...(ergebnis.fehler ?? []).map((f) => el('p', { class: 'hinweis-warn' }, f)),
  );
}

async function csvWaehlen() {
  ergebnis = null;
  importZeichnen();
  let gewaehlt;
  try {
    gewaehlt = await invoke('csv_waehlen');
  } catch (fehler) {
    meldung(fehlerText(fehler));
    return;
  }
  if (!Array.isArray(gewaehlt) || gewaehlt.length === 0) return;
  dateien = gewaehlt;
  try {
    vorschau = await invoke('import_vorschau', { dateien });
  } catch (fehler) {
    meldung(fehlerText(fehler));
    return;
  }
  importZeichnen();
  const ausfuehren = $('#import-ausfuehren');
  (ausfuehren.disabled ? $('#import-abbrechen') : ausfuehren).focus();
}

function importAbbrechen() {
  vorschau = null;
  dateien = null;
  importZeichnen();
  $('#csv-waehlen').focus();
}

async function importAusfuehren() {
  importLaeuft = true;
  $('#import-ausfuehren').disabled = true;
  try {
    ergebnis = await invoke('import_ausfuehren', { dateien });
    vorschau = null;
    dateien = null;
    importLaeuft = false;
    importZeichnen();
    $('#csv-waehlen').focus();
  } catch (fehler) {
    importLaeuft = false;
    $('#import-ausfuehren').disabled = false;
    meldung(fehlerText(fehler));
  }
}

// ---- Start

function allesZeichnen() {
  zeichnen();
  kombiFehlerZeigen();
  updateZeichnen();
  statusZeichnen();
  versionZeichnen();
  importZeichnen();
  kontoZeichnen();
}

// The page starts in a function of its own rather than awaiting at the top of the module: a window closed while
// its module still awaited there kept the web process that all windows share busy for good.
async function starten() {
  await i18nLaden();
  spracheFolgen(() => allesZeichnen());

  kombi.addEventListener('focus', () => {
    aufnahme = true;
    kombi.value = '';
    kombi.placeholder = t('einst.kombi.druecken');
  });
  kombi.addEventListener('blur', () => {
    aufnahme = false;
    kombi.placeholder = '';
    kombi.value = gespeicherteKombi();
  });
  kombi.addEventListener('keydown', kombiTaste);
  $('#basis-waehlen').addEventListener('click', basisWaehlen);
  $('#autostart').addEventListener('click', () => schreibenMitMeldung((jetzt) => ({ autostart: jetzt.autostart !== true })));
  $('#protokoll').addEventListener('click', () => schreibenMitMeldung((jetzt) => ({ protokoll: jetzt.protokoll_an !== true })));
  $('#sprache').addEventListener('change', (ereignis) => schreibenMitMeldung({ sprache: ereignis.target.value }));
  for (const radio of document.querySelectorAll('input[name="thema"]')) {
    radio.addEventListener('change', () => {
      themaSetzen(radio.value);
      schreibenMitMeldung({ thema: radio.value });
    });
  }
  for (const radio of document.querySelectorAll('input[name="update"]')) {
    radio.addEventListener('change', () => schreibenMitMeldung({ aktualisierung: radio.value }));
  }
  warten.addEventListener('change', wartenUebernehmen);
  $('#update-suchen').addEventListener('click', updateSuchen);
  $('#update-installieren').addEventListener('click', updateInstallieren);
  $('#csv-waehlen').addEventListener('click', csvWaehlen);
  $('#import-abbrechen').addEventListener('click', importAbbrechen);
  $('#import-ausfuehren').addEventListener('click', importAusfuehren);
  $('#ueber').addEventListener('click', () => invoke('fenster_oeffnen', { name: 'ueber' }).catch(() => {}));
  for (const knopf of document.querySelectorAll('[data-bereich]')) {
    knopf.addEventListener('click', () =>
      invoke('systemeinstellungen_oeffnen', { bereich: knopf.dataset.bereich }).catch((fehler) => meldung(fehlerText(fehler))),
    );
  }
  listen('einstellungen-geaendert', () => lesen());
  listen('status-geaendert', (ereignis) => {
    status = ereignis.payload;
    statusZeichnen();
  });

  await updateLesen();
  await lesen();
  await kontoEinrichten($('#konto'));
  try {
    status = await invoke('status');
  } catch (fehler) {
    meldung(fehlerText(fehler));
  }
  statusZeichnen();
  try {
    version = await invoke('version');
  } catch {
    version = null;
  }
  versionZeichnen();
}

starten();
