// Fill-in form: asks for the values of a triggered snippet's fields and hands them to the core, which then inserts
// the snippet into the program that was in front.
import { fensterBereit, invoke, listen } from './api.js';
import { i18nLaden, spracheFolgen, t } from './i18n.js';
import { $, el, istMac, schalterSetzen, themaFolgen } from './gemeinsam.js';

const form = $('#eingabe-form');
const titel = $('#eingabe-titel');
const bereich = $('#eingabe-felder');
const leer = $('#eingabe-leer');
const hilfe = $('#eingabe-hilfe');
const ok = $('#eingabe-ok');

let daten = null;
let ladung = 0;

function textfeld(id, name, wert) {
  const feld = el('input', { id, class: 'feld', type: 'text', spellcheck: 'false', 'data-feld': name });
  feld.value = wert;
  return feld;
}

function steuerung(feld, i) {
  const id = `feld-${i}`;
  const name = String(feld.name ?? '');
  const vorgabe = typeof feld.vorgabe === 'string' ? feld.vorgabe : '';
  if (feld.art === 'optional') {
    return el(
      'div',
      { class: 'eingabe-feld eingabe-schalterzeile' },
      el(
        'button',
        { type: 'button', id, class: 'schalter', role: 'switch', 'aria-checked': 'true', 'data-feld': name },
        el('span', { class: 'eingabe-name' }, name),
        el('span', { class: 'zweittext' }, t('eingabe.optional')),
      ),
    );
  }
  let steuer;
  if (feld.art === 'multiline') {
    steuer = el('textarea', { id, class: 'feld', rows: 4, 'data-feld': name });
    steuer.value = vorgabe;
  } else if (feld.art === 'choice') {
    const auswahl = Array.isArray(feld.auswahl) ? feld.auswahl.map(String) : [];
    steuer = el('select', { id, class: 'feld', 'data-feld': name }, auswahl.map((o) => el('option', { value: o }, o)));
    const wert = auswahl.includes(vorgabe) ? vorgabe : auswahl[0];
    if (wert !== undefined) steuer.value = wert;
  } else {
    steuer = textfeld(id, name, vorgabe);
  }
  return el('div', { class: 'eingabe-feld' }, el('label', { for: id, class: 'eingabe-name' }, name), steuer);
}

function zeichnen() {
  const felder = daten && Array.isArray(daten.felder) ? daten.felder : [];
  titel.textContent = daten ? t('eingabe.titel', { titel: daten.titel }) : t('eingabe.fenstertitel');
  bereich.replaceChildren(...felder.map(steuerung));
  leer.hidden = felder.length > 0;
  ok.disabled = !daten;
  const mehrzeilig = felder.some((f) => f.art === 'multiline');
  const zusatz = istMac ? t('eingabe.hilfeMehrzeilig.mac') : t('eingabe.hilfeMehrzeilig.win');
  hilfe.textContent = mehrzeilig ? `${t('eingabe.hilfe')} ${zusatz}` : t('eingabe.hilfe');
  (bereich.querySelector('input, textarea, select, button') ?? ok).focus();
}

// Only the newest load is drawn, so a slow answer for a replaced request never shows.
async function laden() {
  const nummer = ++ladung;
  let antwort = null;
  try {
    antwort = await invoke('eingabe_felder');
  } catch {
    antwort = null;
  }
  if (nummer !== ladung) return;
  daten = antwort && typeof antwort === 'object' ? antwort : null;
  zeichnen();
  fensterBereit();
}

// Every control with a field name, in page order; a later control of the same name wins. The object has no
// prototype, so a field named like one of its members is still just a field.
function werte() {
  const ergebnis = Object.create(null);
  for (const steuer of bereich.querySelectorAll('[data-feld]')) {
    ergebnis[steuer.dataset.feld] =
      steuer.getAttribute('role') === 'switch' ? (steuer.getAttribute('aria-checked') === 'true' ? '1' : '0') : steuer.value;
  }
  return ergebnis;
}

// The form is forgotten but stays on screen until the core has hidden the window; the next load draws afresh.
function vergessen() {
  daten = null;
  ok.disabled = true;
}

function bestaetigen() {
  if (!daten) return;
  const w = werte();
  vergessen();
  invoke('eingabe_abschliessen', { werte: w }).catch(() => {});
}

function abbrechen() {
  vergessen();
  invoke('eingabe_abbrechen').catch(() => {});
}

// The page starts in a function of its own rather than awaiting at the top of the module: a window closed while
// its module still awaited there kept the web process that all windows share busy for good.
async function starten() {
  await i18nLaden();
  spracheFolgen(() => zeichnen());
  themaFolgen();

  form.addEventListener('submit', (ereignis) => {
    ereignis.preventDefault();
    bestaetigen();
  });
  $('#eingabe-abbrechen').addEventListener('click', abbrechen);
  bereich.addEventListener('click', (ereignis) => {
    const schalter = ereignis.target instanceof Element ? ereignis.target.closest('[role="switch"]') : null;
    if (schalter) schalterSetzen(schalter, schalter.getAttribute('aria-checked') !== 'true');
  });
  document.addEventListener('keydown', (ereignis) => {
    if (ereignis.isComposing || ereignis.keyCode === 229) return;
    const ziel = ereignis.target instanceof Element ? ereignis.target : null;
    if (ereignis.key === 'Escape') {
      ereignis.preventDefault();
      abbrechen();
    } else if (ereignis.key === 'Enter' && ziel?.tagName === 'TEXTAREA') {
      // A plain Enter is a line break; with Ctrl or Cmd it confirms.
      if (ereignis.ctrlKey || ereignis.metaKey) {
        ereignis.preventDefault();
        bestaetigen();
      }
    } else if (ereignis.key === 'Enter' && (ziel?.getAttribute('role') === 'switch' || ziel?.tagName === 'SELECT')) {
      // Enter confirms the form; it must neither flip the switch nor open the list (an open list takes its own
      // keys, so this Enter only comes from a closed one).
      ereignis.preventDefault();
      bestaetigen();
    }
  });
  listen('eingabe-geoeffnet', laden);

  laden();
}

starten();
