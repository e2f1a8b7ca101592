// Search popup: finds snippets while the user types and has the core insert the chosen one into the program that
// was in front. The field keeps the focus throughout; the list only follows it.
import { fensterBereit, fensterVerbergen, fensterZiehen, invoke, listen } from './api.js';
import { i18nLaden, spracheFolgen, t } from './i18n.js';
import { $, el, fehlerText, themaFolgen } from './gemeinsam.js';

const VERZOEGERUNG_MS = 80;
const VORSCHAU_ZEICHEN = 90;

const feld = $('#suchfeld');
const liste = $('#treffer');
const leer = $('#kein-treffer');
const ansage = $('#suche-status');

let treffer = [];
let gewaehlt = 0;
let anfrage = 0;
let timer = null;
// The newest search while its answer is still out, so that Enter can wait for the list that belongs to the text.
let laufend = null;
let enterWartet = false;

// The content as one line: white space runs become one blank; a long text is cut after 90 characters, counted as
// code points so that a character outside the basic plane is never split in half. Only the words up to the cut are
// looked at, however long the content.
function vorschau(inhalt) {
  let zeile = '';
  let laenge = 0;
  for (const [wort] of String(inhalt ?? '').matchAll(/\S+/gu)) {
    const teil = zeile === '' ? wort : ` ${wort}`;
    zeile += teil;
    laenge += [...teil].length;
    if (laenge > VORSCHAU_ZEICHEN) return `${[...zeile].slice(0, VORSCHAU_ZEICHEN).join('')} …`;
  }
  return zeile;
}

function anzahlText() {
  if (treffer.length === 0) return t('suche.keinTreffer');
  if (treffer.length === 1) return t('suche.einTreffer');
  return t('suche.anzahlTreffer', { anzahl: treffer.length });
}

function zeile(baustein, i) {
  return el(
    'div',
    { id: `treffer-${i}`, role: 'option', class: 'listenzeile treffer', 'aria-selected': 'false', 'data-index': i },
    el(
      'span',
      { class: 'treffer-kopf' },
      el('span', { class: 'treffer-titel' }, baustein.titel),
      baustein.kuerzel ? el('span', { class: 'chip-kuerzel' }, baustein.kuerzel) : null,
      el('span', { class: 'treffer-gruppe zweittext' }, baustein.gruppe),
    ),
    el('span', { class: 'treffer-inhalt zweittext klein' }, vorschau(baustein.inhalt)),
  );
}

function auswahlZeigen() {
  const vorher = liste.querySelector('.gewaehlt-baustein');
  if (vorher) {
    vorher.classList.remove('gewaehlt-baustein');
    vorher.setAttribute('aria-selected', 'false');
  }
  const jetzt = treffer.length > 0 ? liste.children[gewaehlt] : null;
  if (!jetzt) {
    feld.removeAttribute('aria-activedescendant');
    return;
  }
  jetzt.classList.add('gewaehlt-baustein');
  jetzt.setAttribute('aria-selected', 'true');
  feld.setAttribute('aria-activedescendant', jetzt.id);
  jetzt.scrollIntoView({ block: 'nearest' });
}

function zeichnen() {
  const da = treffer.length > 0;
  liste.replaceChildren(...treffer.map(zeile));
  liste.hidden = !da;
  leer.hidden = da;
  feld.setAttribute('aria-expanded', da ? 'true' : 'false');
  auswahlZeigen();
  ansage.textContent = anzahlText();
}

function suchen() {
  if (timer !== null) {
    clearTimeout(timer);
    timer = null;
  }
  const nummer = ++anfrage;
  const lauf = invoke('suchen', { text: feld.value }).then(
    (antwort) => {
      if (nummer !== anfrage) return;
      treffer = Array.isArray(antwort) ? antwort : [];
      gewaehlt = 0;
      zeichnen();
    },
    (fehler) => {
      if (nummer === anfrage) ansage.textContent = fehlerText(fehler);
    },
  );
  laufend = lauf;
  lauf.then(() => {
    if (laufend === lauf) laufend = null;
  });
  return lauf;
}

function einsetzen(i) {
  const baustein = treffer[i];
  if (!baustein) return;
  invoke('aus_suche_einsetzen', { id: baustein.id }).catch((fehler) => {
    ansage.textContent = fehlerText(fehler);
  });
}

// Enter inserts from the list that belongs to the text in the field: a pending delay is cut short and an answer
// still on its way is awaited. A second Enter meanwhile adds nothing.
async function enter() {
  if (enterWartet) return;
  if (timer !== null) suchen();
  if (laufend) {
    enterWartet = true;
    try {
      await laufend;
    } finally {
      enterWartet = false;
    }
  }
  einsetzen(gewaehlt);
}

function zuruecksetzen() {
  feld.value = '';
  feld.focus();
  suchen();
  fensterBereit();
}

function tasteGedrueckt(ereignis) {
  if (ereignis.isComposing || ereignis.keyCode === 229) return;
  if (ereignis.key === 'Escape') {
    ereignis.preventDefault();
    fensterVerbergen();
  } else if (ereignis.key === 'ArrowDown' || ereignis.key === 'ArrowUp') {
    if (treffer.length === 0) return;
    // Without this the caret would jump to the start or the end of the field.
    ereignis.preventDefault();
    const ziel = gewaehlt + (ereignis.key === 'ArrowDown' ? 1 : -1);
    gewaehlt = Math.max(0, Math.min(treffer.length - 1, ziel));
    auswahlZeigen();
  } else if (ereignis.key === 'Enter') {
    ereignis.preventDefault();
    enter();
  }
}

await i18nLaden();
spracheFolgen(() => zeichnen());
themaFolgen();

feld.addEventListener('input', () => {
  clearTimeout(timer);
  timer = setTimeout(suchen, VERZOEGERUNG_MS);
});
document.addEventListener('keydown', tasteGedrueckt);
// A row is chosen by the mouse without taking the focus from the field.
liste.addEventListener('mousedown', (ereignis) => ereignis.preventDefault());
liste.addEventListener('click', (ereignis) => {
  const getroffen = ereignis.target instanceof Element ? ereignis.target.closest('.treffer') : null;
  if (getroffen) einsetzen(Number(getroffen.dataset.index));
});
// The header moves the frameless window; no press on it takes the focus from the field.
$('#suche-kopf').addEventListener('mousedown', (ereignis) => {
  ereignis.preventDefault();
  if (ereignis.button === 0) fensterZiehen();
});
globalThis.addEventListener('focus', () => feld.focus());
listen('suche-geoeffnet', zuruecksetzen);
listen('bausteine-geaendert', () => suchen());

zuruecksetzen();
