// Helpers every page shares: building elements, error texts, the theme, switches, modal questions, list
// navigation, the version line, the full settings record, and the guard that keeps forms from submitting.
import { invoke, listen } from './api.js';
import { istMac, t } from './i18n.js';

export { istMac };

export function $(selektor, wurzel = document) {
  return wurzel.querySelector(selektor);
}

// User texts (titles, abbreviations, paths, contents, error texts) enter the document only as text nodes here.
export function el(tag, attribute = {}, ...kinder) {
  const element = document.createElement(tag);
  for (const [name, wert] of Object.entries(attribute ?? {})) {
    if (wert === null || wert === undefined || wert === false) continue;
    if (name === 'class') element.className = wert;
    else if (name === 'text') element.textContent = wert;
    else element.setAttribute(name, wert === true ? '' : String(wert));
  }
  // A button made here never submits its form by accident; a submit button says so.
  if (tag.toLowerCase() === 'button' && !element.hasAttribute('type')) element.type = 'button';
  for (const kind of kinder.flat(Infinity)) {
    if (kind === null || kind === undefined || kind === false) continue;
    element.append(kind instanceof Node ? kind : document.createTextNode(String(kind)));
  }
  return element;
}

export function fehlerText(fehler) {
  if (typeof fehler === 'string') return fehler;
  if (fehler && typeof fehler === 'object' && typeof fehler.message === 'string') return fehler.message;
  return t('allgemein.unbekannterFehler');
}

export function themaSetzen(thema) {
  if (!thema || thema === 'system') document.documentElement.removeAttribute('data-thema');
  else document.documentElement.setAttribute('data-thema', thema);
}

export async function themaLaden() {
  try {
    const e = await invoke('einstellungen_lesen');
    themaSetzen(e?.thema);
    return e?.thema;
  } catch {
    return undefined;
  }
}

export function themaFolgen() {
  themaLaden();
  return listen('einstellungen-geaendert', () => themaLaden());
}

export function schalterSetzen(schalter, an) {
  schalter.setAttribute('aria-checked', an ? 'true' : 'false');
}

const fragenBereit = new WeakSet();

// The dialog is a form with the dialog method: its one submit button carries the result as its value (so Enter
// in a field triggers it), secondary buttons close it with their data-wert, and Esc leaves the empty text.
export function frage(dialog) {
  if (!fragenBereit.has(dialog)) {
    fragenBereit.add(dialog);
    dialog.addEventListener('click', (ereignis) => {
      const knopf = ereignis.target instanceof Element ? ereignis.target.closest('button[data-wert]') : null;
      if (knopf && dialog.contains(knopf)) dialog.close(knopf.dataset.wert);
    });
  }
  dialog.returnValue = '';
  return new Promise((erfuellt) => {
    dialog.addEventListener('close', () => erfuellt(dialog.returnValue), { once: true });
    dialog.showModal();
  });
}

export function pfeilNavigation(liste, selektor = 'button.listenzeile') {
  liste.addEventListener('keydown', (ereignis) => {
    const knoepfe = [...liste.querySelectorAll(selektor)];
    const jetzt = knoepfe.indexOf(document.activeElement);
    if (jetzt < 0) return;
    const ziel = { ArrowDown: jetzt + 1, ArrowUp: jetzt - 1, Home: 0, End: knoepfe.length - 1 }[ereignis.key];
    if (ziel === undefined) return;
    ereignis.preventDefault();
    knoepfe[Math.max(0, Math.min(knoepfe.length - 1, ziel))].focus();
  });
}

export function freigabeMarke(erteilt) {
  return erteilt
    ? el('span', { class: 'marke-ok' }, t('freigabe.erteilt'))
    : el('span', { class: 'marke-warn' }, t('freigabe.fehlt'));
}

export function versionText(antwort) {
  if (!antwort) return '';
  return t('version.text', {
    version: antwort.version,
    architektur: antwort.architektur,
    build: t(antwort.pilot === true ? 'version.pilot' : 'version.download'),
  });
}

const AKTUALISIERUNG = ['taeglich', 'woechentlich', 'manuell'];

// The whole record that einstellungen_schreiben takes: no page ever sends a partial one.
export function einstellungsWerte(e = {}) {
  return {
    basisordner: e.basisordner ?? null,
    tastenkombination: e.tastenkombination,
    autostart: Boolean(e.autostart),
    thema: e.thema,
    sprache: e.sprache ?? 'system',
    protokoll: e.protokoll ?? null,
    warten_ms: Number(e.warten_ms),
    erster_start_erledigt: Boolean(e.erster_start_erledigt),
    abgleich_selbst: e.abgleich_selbst !== false,
    aktualisierung: AKTUALISIERUNG.includes(e.aktualisierung) ? e.aktualisierung : 'taeglich',
  };
}

export function pfadKurz(pfad) {
  if (typeof pfad !== 'string') return '';
  return pfad.replace(/^\/Users\/[^/]+(?=\/|$)/, '~');
}

// No form ever navigates or puts its fields into an address: every submission is the page script's to handle,
// except a dialog form closing its dialog. A switch never submits, whatever its type.
function absendenAbfangen(ereignis) {
  const methode = ereignis.submitter?.getAttribute('formmethod') ?? ereignis.target.getAttribute('method') ?? '';
  const schalter = ereignis.submitter?.getAttribute('role') === 'switch';
  if (schalter || methode.toLowerCase() !== 'dialog') ereignis.preventDefault();
  if (schalter) ereignis.stopImmediatePropagation();
}

function plattformTeileZeigen() {
  const eigene = istMac ? 'mac' : 'win';
  for (const element of document.querySelectorAll('[data-nur]')) {
    if (element.getAttribute('data-nur') !== eigene) element.hidden = true;
  }
}

if (globalThis.document) {
  document.addEventListener('submit', absendenAbfangen, true);
  plattformTeileZeigen();
}
