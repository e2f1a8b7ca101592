// The insert palette of the snippet editor: its six groups and 47 macro entries in the order the palette shows
// them, the palette itself with its keyboard and explanation box, and the text rules of inserting (field names,
// choice values, extending a date or time format). The text-table check derives the palette keys from the data.
//
// PALETTE is a list of groups { gruppe, eintraege }; each entry has:
//   eintrag   the key stem: its texts are palette.<gruppe>.<eintrag>.<teil>, teil one of TEXTTEILE
//   art       'feld' (asks for a field name), 'datum' / 'zeit' (inserts or extends a date or time format),
//             'makro' (inserts fixed text), 'snippet' (asks for a snippet), 'ausloesung' (sets the trigger rule)
//   text      what the entry stands for: the macro as inserted ('feld': with the preset name), or for
//             'ausloesung' the front-matter line of the rule it sets
//   label     the short form shown in the palette, the same in every language
//   trenner   true when a separator line follows the entry
// and, by kind:
//   feldart   'feld': input, multiline, choice or optional (also the key of its preset name dialog.feld.vorgabe.*)
//   code      'datum' / 'zeit': the format code that goes into {date:…} or {time:…}
//   markiert  'makro' only, optional: the part of `text` selected after insertion (its first occurrence)
//   wert      'ausloesung': the trigger rule (`Ausloesung`) the entry sets
//
// Keep this module free of page code at load time: the text-table check imports it outside a page.

import { el, stilRegel } from './gemeinsam.js';
import { t } from './i18n.js';

const e = (eintrag, art, text, label, mehr = {}) => ({ eintrag, art, text, label, trenner: false, ...mehr });
const feld = (feldart, text) => e(feldart, 'feld', text, `{${feldart}}`, { feldart });
const datum = (code, trenner = false) => e(code, 'datum', `{date:${code}}`, `{${code}}`, { code, trenner });
const zeit = (code, trenner = false) => e(code, 'zeit', `{time:${code}}`, `{${code}}`, { code, trenner });
const makro = (eintrag, text, label, markiert, trenner = false) =>
  e(eintrag, 'makro', text, label, markiert === undefined ? { trenner } : { markiert, trenner });
const taste = (name, trenner = false) => makro(name, `{${name}}`, `{${name}}`, undefined, trenner);
const regel = (eintrag, wert) => e(eintrag, 'ausloesung', `expand: ${wert}`, `expand: ${wert}`, { wert });

function einfrieren(wert) {
  if (wert && typeof wert === 'object') {
    for (const teil of Object.values(wert)) einfrieren(teil);
    Object.freeze(wert);
  }
  return wert;
}

export const PALETTE = einfrieren([
  {
    gruppe: 'eingabefelder',
    eintraege: [
      feld('input', '{input:Name}'),
      feld('multiline', '{multiline:Name}'),
      feld('choice', '{choice:Name:A|B|C}'),
      feld('optional', '{optional:Name}…{/optional}'),
    ],
  },
  {
    gruppe: 'datum',
    eintraege: [
      datum('yyyy'),
      datum('yy', true),
      datum('MMMM'),
      datum('MMM'),
      datum('MM'),
      datum('M', true),
      datum('EEEE'),
      datum('EEE'),
      datum('dd'),
      datum('d'),
    ],
  },
  {
    gruppe: 'zeit',
    eintraege: [
      zeit('HH'),
      zeit('hh'),
      zeit('H'),
      zeit('h', true),
      zeit('mm'),
      zeit('m', true),
      zeit('ss'),
      zeit('s', true),
      zeit('a'),
    ],
  },
  {
    gruppe: 'rechnen',
    eintraege: [
      makro('jahre', '{date:+1y:dd.MM.yyyy}', '{+1y}', '1'),
      makro('monate', '{date:+1M:dd.MM.yyyy}', '{+1M}', '1'),
      makro('tage', '{date:+14d:dd.MM.yyyy}', '{+14d}', '14', true),
      makro('stunden', '{time:+1h:HH:mm}', '{+1h}', '1'),
      makro('minuten', '{time:+15m:HH:mm}', '{+15m}', '15'),
      makro('sekunden', '{time:+30s:HH:mm:ss}', '{+30s}', '30'),
    ],
  },
  {
    gruppe: 'tastatur',
    eintraege: [
      taste('enter'),
      taste('esc'),
      taste('return'),
      taste('tab', true),
      taste('clipboard'),
      e('snippet', 'snippet', '{snippet:…}', '{snippet}', { trenner: true }),
      makro('delay', '{delay:300}', '{delay}', '300'),
      taste('tabchar'),
      taste('nbsp'),
    ],
  },
  {
    gruppe: 'cursor',
    eintraege: [
      taste('cursor'),
      taste('selectto', true),
      taste('left'),
      taste('up'),
      taste('right'),
      taste('down', true),
      regel('keep', 'delimiter-keep'),
      regel('drop', 'delimiter-drop'),
      regel('now', 'immediate'),
    ],
  },
]);

// The texts of every entry, in the order the tables list them.
export const TEXTTEILE = Object.freeze(['label', 'name', 'tut', 'einsatz', 'merke']);

export function textSchluessel(gruppe, eintrag, teil) {
  return `palette.${gruppe}.${eintrag}.${teil}`;
}

export function gruppenSchluessel(gruppe) {
  return `palette.gruppe.${gruppe}`;
}

// Every text key of the palette in table order: the help line, the line before an example, one title per
// group, then the texts of each entry.
export function paletteSchluessel() {
  const schluessel = ['palette.hilfe', 'palette.soSetztDu'];
  for (const { gruppe } of PALETTE) schluessel.push(gruppenSchluessel(gruppe));
  for (const { gruppe, eintraege } of PALETTE)
    for (const { eintrag } of eintraege)
      for (const teil of TEXTTEILE) schluessel.push(textSchluessel(gruppe, eintrag, teil));
  return schluessel;
}

// ---- Text rules of inserting --------------------------------------------------------------------------------

// A field name as the macro language can hold it: trimmed, without braces, colons and bars.
export function feldName(text) {
  return String(text ?? '')
    .trim()
    .replace(/[{}:|]/g, '');
}

// The values of a choice field: split at "|", each trimmed and without braces, empty ones dropped.
export function auswahlWerte(text) {
  const werte = String(text ?? '')
    .split('|')
    .map((w) => w.trim().replace(/[{}]/g, ''))
    .filter((w) => w !== '');
  return werte.length > 0 ? werte.join('|') : 'A|B|C';
}

// The text a field entry inserts, split at the caret: what goes before it and what after. Null when the name is
// empty after cleaning.
export function feldEinsatz(feldart, name, werte, auswahl = '') {
  const n = feldName(name);
  if (n === '') return null;
  if (feldart === 'choice') return { vor: `{choice:${n}:${auswahlWerte(werte)}}`, nach: '' };
  if (feldart === 'optional') {
    const ende = '{/optional}';
    return auswahl === '' ? { vor: `{optional:${n}}`, nach: ende } : { vor: `{optional:${n}}${auswahl}${ende}`, nach: '' };
  }
  return { vor: `{${feldart}:${n}}`, nach: '' };
}

// Whether a text ends with a complete {date:…} or {time:…} macro (one of the given names), whose opening brace is
// not the second half of a doubled "{{".
export function formatAmEnde(text, namen = ['date', 'time']) {
  const m = /\{(date|time):[^{}]+\}$/.exec(text);
  if (!m || !namen.includes(m[1])) return false;
  let klammern = 0;
  for (let i = m.index; i >= 0 && text[i] === '{'; i--) klammern++;
  return klammern % 2 === 1;
}

// The characters that, typed right after a date or time macro, go inside it.
export const FORMATZEICHEN = Object.freeze(['.', ',', '/', ':', '-']);

// ---- The palette in the page --------------------------------------------------------------------------------

const SVG = 'http://www.w3.org/2000/svg';
const SYMBOLE = {
  eingabefelder: 'M2 4.5h12v7H2z M5 6.5v3',
  datum: 'M2.5 3.5h11v10h-11z M2.5 6.5h11 M5.5 2v3 M10.5 2v3',
  zeit: 'M8 2.5a5.5 5.5 0 1 0 0 11a5.5 5.5 0 1 0 0-11z M8 5v3.2l2.2 1.5',
  rechnen: 'M8 3.5v9 M3.5 8h9',
  tastatur: 'M1.5 4.5h13v7h-13z M4 7h1 M7.5 7h1 M11 7h1 M4.5 9.5h7',
  cursor: 'M6 2.5h4 M8 2.5v11 M6 13.5h4',
  auf: 'M6 4l4 4-4 4',
};

export function symbol(name, klasse = 'symbol') {
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('class', klasse);
  svg.setAttribute('aria-hidden', 'true');
  const pfad = document.createElementNS(SVG, 'path');
  pfad.setAttribute('d', SYMBOLE[name]);
  svg.append(pfad);
  return svg;
}

const erkl = {
  box: null,
  eintrag: null,
  zeigen: null,
  verbergen: null,
};

function box() {
  erkl.box ??= document.getElementById('erklaerung');
  return erkl.box;
}

function uhrenLoeschen() {
  clearTimeout(erkl.zeigen);
  clearTimeout(erkl.verbergen);
  erkl.zeigen = null;
  erkl.verbergen = null;
}

export function erklaerungVerbergen() {
  uhrenLoeschen();
  if (erkl.eintrag) erkl.eintrag.removeAttribute('aria-describedby');
  erkl.eintrag = null;
  if (box()) box().hidden = true;
}

const RAND = 8;

// Beside the entry on the right, else on the left, else below (or above) it, always inside the window.
function platzieren() {
  const b = box();
  const e = erkl.eintrag;
  if (!b || !e) return;
  const r = e.getBoundingClientRect();
  const { width: bw, height: bh } = b.getBoundingClientRect();
  const breite = document.documentElement.clientWidth;
  const hoehe = document.documentElement.clientHeight;
  let x = r.right + 16;
  let y = r.top - 12;
  if (x + bw > breite - RAND) {
    x = r.left - 16 - bw;
    if (x < RAND) {
      x = Math.min(Math.max(r.left, RAND), breite - RAND - bw);
      y = r.bottom + 8;
      if (y + bh > hoehe - RAND) y = r.top - 8 - bh;
    }
  }
  y = Math.min(Math.max(y, RAND), hoehe - RAND - bh);
  const stil = stilRegel('#erklaerung');
  stil.setProperty('left', `${x}px`);
  stil.setProperty('top', `${y}px`);
}

function erklaerungZeigen(eintrag, gruppe, daten) {
  uhrenLoeschen();
  const b = box();
  if (!b) return;
  if (erkl.eintrag && erkl.eintrag !== eintrag) erkl.eintrag.removeAttribute('aria-describedby');
  erkl.eintrag = eintrag;
  const text = (teil) => t(textSchluessel(gruppe, daten.eintrag, teil));
  b.replaceChildren(
    el('strong', { class: 'erkl-name' }, text('name')),
    el('code', { class: 'erkl-makro' }, daten.text),
    el('p', {}, text('tut')),
    el('p', {}, el('span', { class: 'erkl-so' }, t('palette.soSetztDu')), ' ', text('einsatz')),
    el('p', { class: 'zweittext' }, text('merke')),
  );
  b.hidden = false;
  eintrag.setAttribute('aria-describedby', 'erklaerung');
  platzieren();
}

function spaeterVerbergen() {
  clearTimeout(erkl.verbergen);
  erkl.verbergen = setTimeout(erklaerungVerbergen, 250);
}

let erklaerungVerdrahtet = false;
function erklaerungVerdrahten() {
  if (erklaerungVerdrahtet) return;
  erklaerungVerdrahtet = true;
  const b = box();
  b.addEventListener('mouseenter', () => clearTimeout(erkl.verbergen));
  b.addEventListener('mouseleave', () => {
    if (erkl.eintrag && document.activeElement !== erkl.eintrag) spaeterVerbergen();
  });
  // Esc hides the box and goes no further: no message closes with it.
  document.addEventListener(
    'keydown',
    (ereignis) => {
      if (ereignis.key !== 'Escape' || b.hidden) return;
      erklaerungVerbergen();
      ereignis.preventDefault();
      ereignis.stopPropagation();
    },
    true,
  );
  globalThis.addEventListener('resize', () => {
    if (!b.hidden) platzieren();
  });
  document.addEventListener(
    'scroll',
    () => {
      if (b.hidden) return;
      if (erkl.eintrag && document.activeElement === erkl.eintrag) platzieren();
      else erklaerungVerbergen();
    },
    true,
  );
}

// Builds the palette into #palette-gruppen. einfuegen(eintrag, gruppe) inserts an entry; ausloesung() gives the editor's
// current trigger rule, which the three trigger entries show as a radio group.
export function paletteBauen(einfuegen, ausloesung) {
  const bereich = document.getElementById('palette-gruppen');
  erklaerungVerdrahten();
  const koepfe = new Map();
  const listen = new Map();
  const titel = new Map();
  const regeln = [];
  let regelGruppe = null;
  let offen = null;

  for (const { gruppe, eintraege } of PALETTE) {
    const name = el('span', { class: 'palette-kopf-text' });
    titel.set(gruppe, name);
    const kopf = el(
      'button',
      {
        class: 'palette-kopf',
        id: `palette-kopf-${gruppe}`,
        'aria-expanded': 'false',
        'aria-controls': `palette-liste-${gruppe}`,
        'data-gruppe': gruppe,
        tabindex: '-1',
      },
      symbol(gruppe),
      name,
      symbol('auf', 'symbol aufklapper'),
    );
    const liste = el('div', {
      class: 'palette-liste',
      id: `palette-liste-${gruppe}`,
      role: 'group',
      'aria-labelledby': `palette-kopf-${gruppe}`,
      hidden: true,
    });
    for (const daten of eintraege) {
      const regel = daten.art === 'ausloesung';
      const knopf = el(
        'button',
        {
          class: `palette-eintrag${regel ? ' palette-regel' : ''}`,
          'data-gruppe': gruppe,
          'data-eintrag': daten.eintrag,
          role: regel ? 'radio' : null,
          'aria-checked': regel ? 'false' : null,
          tabindex: '-1',
        },
        t(textSchluessel(gruppe, daten.eintrag, 'label')),
      );
      knopf.addEventListener('click', () => {
        erklaerungVerbergen();
        einfuegen(daten, gruppe);
      });
      knopf.addEventListener('mouseenter', () => {
        clearTimeout(erkl.verbergen);
        clearTimeout(erkl.zeigen);
        if (!box().hidden) erklaerungZeigen(knopf, gruppe, daten);
        else erkl.zeigen = setTimeout(() => erklaerungZeigen(knopf, gruppe, daten), 500);
      });
      knopf.addEventListener('mouseleave', () => {
        clearTimeout(erkl.zeigen);
        if (document.activeElement !== knopf && erkl.eintrag === knopf) spaeterVerbergen();
      });
      knopf.addEventListener('focus', () => erklaerungZeigen(knopf, gruppe, daten));
      knopf.addEventListener('blur', () => {
        if (erkl.eintrag === knopf) spaeterVerbergen();
      });
      if (regel) {
        regeln.push({ knopf, wert: daten.wert });
        regelGruppe ??= el('div', { role: 'radiogroup', class: 'palette-regeln' });
        regelGruppe.append(knopf);
        if (daten.trenner) regelGruppe.append(el('hr', { class: 'palette-trenner' }));
        if (!liste.contains(regelGruppe)) liste.append(regelGruppe);
      } else {
        liste.append(knopf);
        if (daten.trenner) liste.append(el('hr', { class: 'palette-trenner' }));
      }
    }
    kopf.addEventListener('click', () => gruppeOeffnen(offen === gruppe ? null : gruppe));
    koepfe.set(gruppe, kopf);
    listen.set(gruppe, liste);
    bereich.append(el('div', { class: 'palette-gruppe' }, kopf, liste));
  }

  // The palette is one tab stop: only the item that had the focus last keeps the tab index 0.
  function elemente() {
    const alle = [];
    for (const { gruppe } of PALETTE) {
      alle.push(koepfe.get(gruppe));
      if (gruppe === offen) alle.push(...listen.get(gruppe).querySelectorAll('.palette-eintrag'));
    }
    return alle;
  }

  function roving(ziel) {
    const alle = elemente();
    const stelle = alle.includes(ziel) ? ziel : alle.find((e) => e.tabIndex === 0 && alle.includes(e)) ?? alle[0];
    for (const e of bereich.querySelectorAll('.palette-kopf, .palette-eintrag')) e.tabIndex = e === stelle ? 0 : -1;
    return stelle;
  }

  function gruppeOeffnen(gruppe) {
    offen = PALETTE.some((g) => g.gruppe === gruppe) ? gruppe : null;
    for (const [g, kopf] of koepfe) {
      kopf.setAttribute('aria-expanded', g === offen ? 'true' : 'false');
      listen.get(g).hidden = g !== offen;
    }
    const fokus = document.activeElement;
    roving(bereich.contains(fokus) && elemente().includes(fokus) ? fokus : undefined);
  }

  bereich.addEventListener('focusin', (ereignis) => {
    if (ereignis.target.matches('.palette-kopf, .palette-eintrag')) roving(ereignis.target);
  });

  bereich.addEventListener('keydown', (ereignis) => {
    const alle = elemente();
    const jetzt = alle.indexOf(document.activeElement);
    if (jetzt < 0) return;
    const ziel = document.activeElement;
    let neu = null;
    if (ereignis.key === 'ArrowDown') neu = alle[Math.min(jetzt + 1, alle.length - 1)];
    else if (ereignis.key === 'ArrowUp') neu = alle[Math.max(jetzt - 1, 0)];
    else if (ereignis.key === 'Home') neu = alle[0];
    else if (ereignis.key === 'End') neu = alle.at(-1);
    else if (ereignis.key === 'ArrowRight' && ziel.classList.contains('palette-kopf')) {
      if (ziel.dataset.gruppe !== offen) gruppeOeffnen(ziel.dataset.gruppe);
      neu = ziel;
    } else if (ereignis.key === 'ArrowLeft') {
      if (ziel.classList.contains('palette-kopf')) {
        if (ziel.dataset.gruppe === offen) gruppeOeffnen(null);
        neu = ziel;
      } else {
        neu = koepfe.get(ziel.dataset.gruppe);
      }
    }
    if (!neu) return;
    ereignis.preventDefault();
    roving(neu);
    neu.focus();
  });

  function neuZeichnen() {
    for (const { gruppe, eintraege } of PALETTE) {
      titel.get(gruppe).textContent = t(gruppenSchluessel(gruppe));
      for (const daten of eintraege) {
        const knopf = listen.get(gruppe).querySelector(`[data-eintrag="${daten.eintrag}"]`);
        knopf.textContent = t(textSchluessel(gruppe, daten.eintrag, 'label'));
      }
    }
    if (regelGruppe) regelGruppe.setAttribute('aria-label', t('editor.ausloesung.titel'));
    const jetzt = ausloesung();
    for (const { knopf, wert } of regeln) knopf.setAttribute('aria-checked', wert === jetzt ? 'true' : 'false');
  }

  gruppeOeffnen('tastatur');
  neuZeichnen();
  return { neuZeichnen, roving, gruppeOeffnen };
}
