// Main window page: the groups, the snippets of the chosen group and the snippet editor; the state of the typing
// engine with the account and update hints; the messages; the report of a front-matter rewrite.
import { invoke, listen } from './api.js';
import { i18nLaden, spracheFolgen, t } from './i18n.js';
import { el, fehlerText, frage, pfadKurz, pfeilNavigation, schalterSetzen, themaFolgen } from './gemeinsam.js';
import { entfernen, zusammenfassen } from './meldungen.js';
import {
  FORMATZEICHEN,
  erklaerungVerbergen,
  feldEinsatz,
  formatAmEnde,
  paletteBauen,
  textSchluessel,
} from './palette.js';

const $id = (name) => document.getElementById(name);

// ---- Page state -----------------------------------------------------------------------------------------------

const z = {
  liste: { basis: '', gruppen: [], bausteine: [], konflikte: [], fehler: null },
  status: null,
  konto: null,
  gruppe: null,
  filter: '',
  sichtbareGruppe: null,
  statusSchluessel: null,
  update: null,
  updateSpaeter: false,
  updateLaedt: false,
  umschreibung: null,
};

// Lookups derived from the list once per load, so a filter keystroke only compares lower-cased texts.
const index = {
  nachId: new Map(),
  nachGruppe: new Map(),
  konfliktIds: new Set(),
  such: [],
};

function indexBauen() {
  index.nachId = new Map();
  index.nachGruppe = new Map(z.liste.gruppen.map((g) => [g, []]));
  index.konfliktIds = new Set(z.liste.konflikte.flatMap((k) => k.ids));
  index.such = z.liste.bausteine.map((b) => ({
    b,
    k: (b.kuerzel ?? '').toLowerCase(),
    t: b.titel.toLowerCase(),
    i: b.inhalt.toLowerCase(),
  }));
  for (const s of index.such) {
    index.nachId.set(s.b.id, s.b);
    if (!index.nachGruppe.has(s.b.gruppe)) index.nachGruppe.set(s.b.gruppe, []);
    index.nachGruppe.get(s.b.gruppe).push(s);
  }
  for (const id of zeilenCache.bausteine.keys()) if (!index.nachId.has(id)) zeilenCache.bausteine.delete(id);
  for (const g of zeilenCache.gruppen.keys()) if (!index.nachGruppe.has(g)) zeilenCache.gruppen.delete(g);
}

// A table text whose placeholders are filled with nodes (a macro in code style, an abbreviation as a chip) or
// texts; the result is a list of children for el().
function textMit(schluessel, werte) {
  const vorlage = t(schluessel);
  const teile = [];
  let bis = 0;
  for (const m of vorlage.matchAll(/\{([A-Za-z0-9_]+)\}/g)) {
    if (!Object.hasOwn(werte, m[1])) continue;
    teile.push(vorlage.slice(bis, m.index));
    const wert = werte[m[1]];
    teile.push(wert instanceof Node ? wert.cloneNode(true) : String(wert));
    bis = m.index + m[0].length;
  }
  teile.push(vorlage.slice(bis));
  return teile;
}

function sichtbar(element) {
  return Boolean(element?.isConnected && element.getClientRects().length > 0);
}

const WARNDREIECK = 'M8 2.2 14.6 13.5H1.4z M8 6.5v3.2 M8 11.4v.1';

function warnSymbol() {
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('class', 'symbol');
  svg.setAttribute('aria-hidden', 'true');
  const pfad = document.createElementNS('http://www.w3.org/2000/svg', 'path');
  pfad.setAttribute('d', WARNDREIECK);
  svg.append(pfad);
  return el('span', { class: 'konflikt-symbol', role: 'img', 'aria-label': t('haupt.konfliktSymbol') }, svg);
}

// ---- Messages -------------------------------------------------------------------------------------------------

const meldungen = { liste: [], gezeigt: new Map() };
let einmalig = 0;

function meldungsBereich() {
  return ed.rec ? $id('editor-meldungen') : $id('meldung-bereich');
}

function zaehlerSetzen(m, anzahl) {
  m.kurz.textContent = t('haupt.meldung.anzahlKurz', { anzahl });
  m.lang.textContent = t('haupt.meldung.anzahl', { anzahl });
  m.zaehler.hidden = anzahl < 2;
}

function zeitStarten(mid) {
  const m = meldungen.gezeigt.get(mid);
  clearTimeout(m.timer);
  m.timer = setTimeout(() => meldungEntfernen(mid), 8000);
}

// Shows a message: a text or an element, of the kind "warn" (default) or "ok". Equal messages (by their merge
// data) become one with a counter.
export function melden(inhalt, art = 'warn', daten = null) {
  const zusammen =
    daten ?? (typeof inhalt === 'string' ? { art: 'text', text: inhalt } : { art: 'text', text: `\u0000${++einmalig}` });
  const ergebnis = zusammenfassen(meldungen.liste, zusammen);
  meldungen.liste = ergebnis.liste;
  const { id: mid, anzahl } = ergebnis.eintrag;
  const da = meldungen.gezeigt.get(mid);
  if (ergebnis.wiederholung && da) {
    zaehlerSetzen(da, anzahl);
    if (da.art === 'ok') zeitStarten(mid);
    return;
  }
  const ok = art === 'ok';
  const kurz = el('span', { 'aria-hidden': 'true' });
  const lang = el('span', { class: 'sr-nur' });
  const zaehler = el('span', { class: 'meldung-zaehler', hidden: true }, kurz, lang);
  const zu = el('button', { class: 'meldung-zu', 'aria-label': t('haupt.meldung.schliessenLabel') }, t('haupt.meldung.schliessen'));
  const element = el(
    'div',
    { class: `meldung ${ok ? 'hinweis-ok' : 'hinweis-warn'}`, role: ok ? 'status' : 'alert', 'aria-atomic': 'false' },
    zaehler,
    el('span', { class: 'meldung-text' }, inhalt),
    zu,
  );
  const fokus = document.activeElement;
  const m = {
    element,
    art: ok ? 'ok' : 'warn',
    log: { art: zusammen.art || 'text', titel: daten?.titel ?? '' },
    timer: null,
    vorher: fokus && fokus !== document.body && !fokus.closest('.meldungen') ? fokus : null,
    kurz,
    lang,
    zaehler,
    zu,
  };
  meldungen.gezeigt.set(mid, m);
  zaehlerSetzen(m, anzahl);
  zu.addEventListener('click', () => meldungSchliessen(mid, 'schliessen'));
  const bereich = meldungsBereich();
  bereich.append(element);
  bereich.hidden = false;
  if (ok) zeitStarten(mid);
}

function meldungSchliessen(mid, weg) {
  const m = meldungen.gezeigt.get(mid);
  if (!m) return;
  const eintrag = meldungen.liste.find((e) => e.id === mid);
  invoke('meldung_protokollieren', { art: m.log.art, titel: m.log.titel, zaehler: eintrag?.anzahl ?? 1, weg }).catch(
    () => {},
  );
  meldungEntfernen(mid);
}

function meldungEntfernen(mid) {
  const m = meldungen.gezeigt.get(mid);
  if (!m) return;
  clearTimeout(m.timer);
  meldungen.gezeigt.delete(mid);
  meldungen.liste = entfernen(meldungen.liste, mid);
  const { element } = m;
  const bereich = element.parentElement;
  const fokus = document.activeElement;
  const fokusDrin = element.contains(fokus);
  const fokusBereich = fokus === bereich;
  const naechste = element.nextElementSibling;
  const vorige = element.previousElementSibling;
  element.remove();
  const rest = bereich.querySelector('.meldung');
  if ((fokusDrin || fokusBereich) && !(fokusBereich && rest)) {
    const vorher = m.vorher && sichtbar(m.vorher) && !m.vorher.closest('.meldungen') ? m.vorher : null;
    const ziel =
      naechste?.querySelector('.meldung-zu') ??
      vorige?.querySelector('.meldung-zu') ??
      vorher ??
      (ed.rec ? $id('inhalt') : null) ??
      $id('gruppen').querySelector('.gewaehlt-gruppe') ??
      $id('filter');
    ziel.focus();
  }
  if (!rest) bereich.hidden = true;
}

function meldungsTexteZeichnen() {
  for (const [mid, m] of meldungen.gezeigt) {
    m.zu.textContent = t('haupt.meldung.schliessen');
    m.zu.setAttribute('aria-label', t('haupt.meldung.schliessenLabel'));
    zaehlerSetzen(m, meldungen.liste.find((e) => e.id === mid)?.anzahl ?? 1);
  }
}

function meldungenInsFenster() {
  const band = $id('meldung-bereich');
  const eigene = $id('editor-meldungen');
  for (const m of [...eigene.querySelectorAll('.meldung')]) band.append(m);
  eigene.hidden = true;
  band.hidden = !band.querySelector('.meldung');
}

function escMeldung(ereignis) {
  if (ereignis.key !== 'Escape' || ereignis.defaultPrevented) return;
  if (document.querySelector('dialog[open]')) return;
  const fokus = document.activeElement;
  if (fokus?.matches('input, textarea, select, [role="listbox"]') && !fokus.closest('.meldungen')) return;
  const alle = [...document.querySelectorAll('.meldungen .meldung')];
  if (alle.length === 0) return;
  const ziel = alle.find((m) => m.contains(fokus)) ?? alle.at(-1);
  for (const [mid, m] of meldungen.gezeigt) {
    if (m.element === ziel) {
      ereignis.preventDefault();
      meldungSchliessen(mid, 'esc');
      return;
    }
  }
}

// ---- Groups and snippets --------------------------------------------------------------------------------------

let ladeNr = 0;

async function laden() {
  const nr = ++ladeNr;
  let liste;
  try {
    liste = await invoke('bausteine_liste');
  } catch (fehler) {
    melden(fehlerText(fehler));
    return;
  }
  if (nr !== ladeNr) return;
  z.liste = liste;
  indexBauen();
  if (z.gruppe === null || !liste.gruppen.includes(z.gruppe)) z.gruppe = liste.gruppen[0] ?? null;
  listenZeichnen();
  basisZeichnen();
  symboleSicht();
  editorAbgleichen();
}

async function symboleSicht() {
  const link = $id('symbole-anlegen');
  try {
    const sicht = await invoke('symbole_sicht');
    link.hidden = sicht?.vorhanden !== false || Boolean(z.liste.fehler);
  } catch {
    link.hidden = true;
  }
}

// Which groups the filter lists, how many of their snippets match, and which snippets of the visible group show.
function filtern() {
  const f = z.filter.trim().toLowerCase();
  const passt = f ? (s) => s.k.includes(f) || s.t.includes(f) || s.i.includes(f) : () => true;
  const anzahl = new Map();
  for (const [gruppe, eintraege] of index.nachGruppe) {
    let n = 0;
    for (const s of eintraege) if (passt(s)) n++;
    anzahl.set(gruppe, n);
  }
  const gelistet = f ? z.liste.gruppen.filter((g) => anzahl.get(g) > 0) : z.liste.gruppen;
  if (f && gelistet.length > 0 && !gelistet.includes(z.gruppe)) z.gruppe = gelistet[0];
  z.sichtbareGruppe = gelistet.includes(z.gruppe) ? z.gruppe : null;
  const eintraege = z.sichtbareGruppe === null ? [] : index.nachGruppe.get(z.sichtbareGruppe) ?? [];
  return { gelistet, anzahl, zeilen: eintraege.filter(passt).map((s) => s.b), mitFilter: f !== '' };
}

function fokusIn(liste, attribut) {
  const fokus = document.activeElement;
  return liste.contains(fokus) ? fokus.getAttribute(attribut) : null;
}

// Rows are kept per group and per snippet and drawn again only when what they show changed, so a filter
// keystroke or a reload of an unchanged list leaves the document as it is.
const zeilenCache = { gruppen: new Map(), bausteine: new Map() };

function zeilenVergessen() {
  zeilenCache.gruppen.clear();
  zeilenCache.bausteine.clear();
}

function gruppenZeile(gruppe, anzahl, gewaehlt) {
  let zeile = zeilenCache.gruppen.get(gruppe);
  if (!zeile) {
    const zahl = el('span', { class: 'zeile-zahl' });
    const element = el(
      'button',
      { class: 'listenzeile zeile-gruppe', 'data-gruppe': gruppe },
      el('span', { class: 'zeile-titel', title: gruppe }, gruppe),
      zahl,
    );
    zeile = { element, zahl };
    zeilenCache.gruppen.set(gruppe, zeile);
  }
  const text = String(anzahl);
  if (zeile.zahl.textContent !== text) zeile.zahl.textContent = text;
  auswahlSetzen(zeile.element, 'gewaehlt-gruppe', gewaehlt);
  return zeile.element;
}

function auswahlSetzen(element, klasse, gewaehlt) {
  if (element.classList.contains(klasse) === gewaehlt) return;
  element.classList.toggle(klasse, gewaehlt);
  if (gewaehlt) element.setAttribute('aria-current', 'true');
  else element.removeAttribute('aria-current');
}

function bausteinZeile(b, gewaehlt) {
  const konflikt = index.konfliktIds.has(b.id);
  const schluessel = `${b.titel}\u0000${b.kuerzel ?? ''}\u0000${b.aktiv}\u0000${konflikt}`;
  let zeile = zeilenCache.bausteine.get(b.id);
  if (!zeile || zeile.schluessel !== schluessel) {
    const element = el(
      'button',
      { class: 'listenzeile zeile-baustein', 'data-id': b.id },
      el('span', { class: 'zeile-titel', title: b.titel }, b.titel || b.id),
      konflikt ? warnSymbol() : null,
      b.aktiv ? null : el('span', { class: 'zeile-inaktiv' }, t('haupt.inaktiv')),
      b.kuerzel ? el('span', { class: 'chip-kuerzel' }, b.kuerzel) : null,
    );
    zeile = { element, schluessel };
    zeilenCache.bausteine.set(b.id, zeile);
  }
  auswahlSetzen(zeile.element, 'gewaehlt-baustein', gewaehlt);
  return zeile.element;
}

// Puts exactly these rows into the list, touching the document only when they differ from the rows it holds.
function reihenSetzen(liste, reihen) {
  const jetzt = liste.children;
  if (jetzt.length === reihen.length && reihen.every((r, i) => jetzt[i] === r)) return;
  liste.replaceChildren(...reihen);
}

function listenZeichnen() {
  const { gelistet, anzahl, zeilen: treffer, mitFilter } = filtern();
  const fehler = Boolean(z.liste.fehler);

  const gruppen = $id('gruppen');
  const gruppeFokus = fokusIn(gruppen, 'data-gruppe');
  reihenSetzen(
    gruppen,
    gelistet.map((g) => gruppenZeile(g, anzahl.get(g) ?? 0, g === z.sichtbareGruppe)),
  );
  gruppen.hidden = gelistet.length === 0;
  const gruppenLeer = $id('gruppen-leer');
  const gruppenText =
    gelistet.length > 0 || fehler ? '' : t(mitFilter ? 'haupt.leer.keineGruppeTreffer' : 'haupt.leer.keineGruppe');
  gruppenLeer.textContent = gruppenText;
  gruppenLeer.hidden = gruppenText === '';
  if (gruppeFokus !== null && !gruppen.contains(document.activeElement)) {
    gruppen.querySelector(`[data-gruppe="${CSS.escape(gruppeFokus)}"]`)?.focus();
  }

  const sg = z.sichtbareGruppe;
  $id('bausteine-titel').textContent = sg ?? t('haupt.bausteine');
  $id('bausteine-titel').title = sg ?? '';
  $id('neuer-baustein').disabled = sg === null || fehler;
  $id('neue-gruppe').disabled = fehler;

  const alleDerGruppe = sg === null ? [] : index.nachGruppe.get(sg) ?? [];
  const schalten = $id('gruppe-schalten');
  schalten.hidden = alleDerGruppe.length === 0 || fehler;
  schalten.textContent = t(alleDerGruppe.every((s) => s.b.aktiv) ? 'haupt.gruppe.alleAus' : 'haupt.gruppe.alleEin');

  const liste = $id('bausteine');
  const idFokus = fokusIn(liste, 'data-id');
  const rec = ed.rec;
  const reihen = [];
  if (rec && rec.id === null && rec.gruppe === sg && !fehler) {
    reihen.push(
      el(
        'button',
        { class: 'listenzeile zeile-baustein gewaehlt-baustein', 'aria-current': 'true', 'data-id': '' },
        el('span', { class: 'zeile-titel', title: rec.titel.trim() || null }, rec.titel.trim() || t('haupt.neuerEintrag')),
        rec.kuerzel.trim() ? el('span', { class: 'chip-kuerzel' }, rec.kuerzel.trim()) : null,
      ),
    );
  }
  if (!fehler) for (const b of treffer) reihen.push(bausteinZeile(b, rec !== null && rec.id === b.id));
  reihenSetzen(liste, reihen);
  liste.hidden = reihen.length === 0;
  if (idFokus !== null && !liste.contains(document.activeElement)) {
    liste.querySelector(`[data-id="${CSS.escape(idFokus)}"]`)?.focus();
  }

  const leerKasten = $id('gruppe-leer');
  const kastenZeigen = !fehler && sg !== null && alleDerGruppe.length === 0 && !mitFilter && reihen.length === 0;
  leerKasten.hidden = !kastenZeigen;
  if (kastenZeigen) $id('gruppe-leer-hinweis').textContent = t('haupt.leereGruppe.hinweis', { gruppe: sg });
  let leerText = '';
  if (!fehler && !kastenZeigen && reihen.length === 0) {
    if (sg === null) leerText = t(mitFilter ? 'haupt.leer.keinTreffer' : 'haupt.leer.zuerstGruppe');
    else leerText = t('haupt.leer.keinTrefferGruppe');
  }
  const bausteineLeer = $id('bausteine-leer');
  bausteineLeer.textContent = leerText;
  bausteineLeer.hidden = leerText === '';

  spalteZeichnen();
}

function basisZeichnen() {
  const basis = z.liste.basis;
  for (const name of ['basis-pfad', 'basis-fehlt-pfad']) {
    const feld = $id(name);
    feld.textContent = pfadKurz(basis);
    feld.title = basis;
  }
}

// The editor column shows the missing base folder, the editor or its empty view.
function spalteZeichnen() {
  const fehler = Boolean(z.liste.fehler);
  $id('basis-fehlt').hidden = !fehler;
  E.form.hidden = fehler || ed.rec === null;
  $id('editor-leer').hidden = fehler || ed.rec !== null;
}

async function gruppeWaehlen(gruppe) {
  if (gruppe === z.sichtbareGruppe) return;
  if (ed.rec) {
    if (!(await verlassenErlaubt())) return;
    editorSchliessen();
  }
  z.gruppe = gruppe;
  listenZeichnen();
}

async function bausteinWaehlen(id) {
  if (id === '' || ed.rec?.id === id) return;
  if (!(await verlassenErlaubt())) return;
  const b = index.nachId.get(id);
  if (b) editorOeffnen(b);
}

async function neuerBaustein(gruppe) {
  if (gruppe === null || z.liste.fehler) return;
  if (!(await verlassenErlaubt())) return;
  editorOeffnen(null, gruppe);
  E.titel.focus();
}

// A command the user started: its failure becomes a warning and nothing else changes.
async function ausfuehren(befehl, argumente) {
  try {
    return { ok: true, wert: await invoke(befehl, argumente) };
  } catch (fehler) {
    melden(fehlerText(fehler));
    return { ok: false };
  }
}

async function neueGruppe() {
  const dialog = $id('dlg-gruppe');
  const feld = $id('gruppe-name');
  feld.value = '';
  gruppenPfadZeichnen();
  const antwort = await frage(dialog);
  const name = feld.value.trim();
  if (antwort !== 'anlegen' || name === '') return;
  if (name.startsWith('.') || /[/\\]/.test(name)) {
    melden(t('haupt.meldung.gruppenname'));
    return;
  }
  if (!(await ausfuehren('gruppe_anlegen', { name })).ok) return;
  z.gruppe = name;
  await laden();
}

function gruppenPfadZeichnen() {
  const name = $id('gruppe-name').value.trim();
  $id('gruppe-pfad').textContent = `${pfadKurz(z.liste.basis)}/${name === '' ? '' : `${name}/`}`;
}

async function gruppeSchalten() {
  const gruppe = z.sichtbareGruppe;
  if (gruppe === null) return;
  const aktiv = !(index.nachGruppe.get(gruppe) ?? []).every((s) => s.b.aktiv);
  if ((await ausfuehren('gruppe_schalten', { gruppe, aktiv })).ok) await laden();
}

async function symboleAnlegen() {
  const antwort = await ausfuehren('symbole_anlegen');
  if (!antwort.ok) return;
  z.gruppe = antwort.wert;
  await laden();
  melden(t('haupt.symbole.angelegt', { gruppe: antwort.wert }), 'ok');
}

// ---- Status band ----------------------------------------------------------------------------------------------

function freigabeFehlt(s) {
  return s.plattform_unterstuetzt && (s.eingabeueberwachung === false || s.bedienungshilfen === false);
}

function erkennungsZustand(s) {
  if (!s) return 'aktiv';
  if (s.pause) return 'pausiert';
  if (!s.plattform_unterstuetzt || s.basis_fehler || freigabeFehlt(s)) return 'aus';
  if (s.sichere_eingabe) return 'gesperrt';
  return 'aktiv';
}

function erkennungZeichnen() {
  const s = z.status;
  const zustand = erkennungsZustand(s);
  const knopf = $id('erkennung');
  $id('erkennung-text').textContent = t(`haupt.erkennung.${zustand}`);
  schalterSetzen(knopf, !s?.pause);
  knopf.classList.toggle('erkennung-warn', zustand !== 'aktiv');
  let grund = '';
  if (s) {
    if (!s.plattform_unterstuetzt) grund = t('haupt.status.plattform');
    else if (s.basis_fehler) grund = t('haupt.status.basisFehlt');
    else if (freigabeFehlt(s)) grund = t('haupt.status.freigabeKurz');
    else if (s.sichere_eingabe) grund = t('haupt.status.gesperrtKurz');
  }
  $id('erkennung-grund').textContent = grund;
}

function bandKnopf(schluessel, aktion) {
  const knopf = el('button', { class: 'knopf sekundaer klein' }, t(schluessel));
  knopf.addEventListener('click', aktion);
  return knopf;
}

function bandEintrag(art, text, ...knoepfe) {
  return el(
    'div',
    { class: `band-eintrag hinweis-${art}` },
    el('span', { class: 'band-text' }, text),
    knoepfe.length > 0 ? el('span', { class: 'band-knoepfe' }, knoepfe) : null,
  );
}

const kontoOeffnen = () => ausfuehren('fenster_oeffnen', { name: 'einstellungen' });

function zeichneStatus() {
  erkennungZeichnen();
  const s = z.status;
  if (!s) return;
  const k = z.konto;
  const band = [];
  if (!s.plattform_unterstuetzt) band.push(bandEintrag('warn', t('haupt.status.plattform')));
  if (s.basis_fehler) {
    band.push(bandEintrag('warn', s.basis ? s.basis_fehler.replaceAll(s.basis, pfadKurz(s.basis)) : s.basis_fehler));
  }
  if (freigabeFehlt(s)) {
    const fehlend = ['eingabeueberwachung', 'bedienungshilfen'].filter((b) => s[b] === false);
    band.push(
      bandEintrag(
        'warn',
        t('haupt.status.freigabe', { liste: fehlend.map((b) => t(`freigabe.${b}`)).join(t('allgemein.und')) }),
        ...fehlend.map((b) =>
          bandKnopf(`haupt.status.${b}Oeffnen`, () => ausfuehren('systemeinstellungen_oeffnen', { bereich: b })),
        ),
      ),
    );
  }
  if (s.sichere_eingabe) {
    band.push(bandEintrag('warn', t('haupt.status.gesperrt', s.sichere_eingabe)));
  }
  if (k?.angemeldet) {
    if (k.bestaetigt === false) {
      band.push(bandEintrag('warn', t('haupt.konto.ersterAbgleich'), bandKnopf('haupt.konto.oeffnen', kontoOeffnen)));
    } else if (k.abgleich_selbst === false) {
      band.push(bandEintrag('info', t('haupt.konto.selbstAus'), bandKnopf('haupt.konto.oeffnen', kontoOeffnen)));
    }
    if (Array.isArray(k.konflikte) && k.konflikte.length > 0) {
      band.push(
        bandEintrag(
          'warn',
          t('haupt.konto.konflikte', { anzahl: k.konflikte.length }),
          bandKnopf('haupt.konto.oeffnen', kontoOeffnen),
        ),
      );
    }
  }
  if (z.update !== null && !z.updateSpaeter) {
    if (z.updateLaedt) band.push(bandEintrag('info', t('haupt.update.laedt')));
    else {
      band.push(
        bandEintrag(
          'info',
          t('haupt.update.bereit', { version: z.update }),
          bandKnopf('haupt.update.jetzt', updateJetzt),
          bandKnopf('haupt.update.spaeter', () => {
            z.updateSpaeter = true;
            zeichneStatus();
          }),
        ),
      );
    }
  }
  if (s.pilot && s.protokoll) band.push(el('span', { class: 'band-pille' }, t('haupt.status.pilot')));
  const element = $id('statusband');
  element.replaceChildren(...band);
  element.hidden = band.length === 0;

  const probleme = [];
  if (s.basis_fehler) probleme.push(t('haupt.status.basisFehlt'));
  if (freigabeFehlt(s)) probleme.push(t('haupt.status.freigabeKurz'));
  if (s.sichere_eingabe) probleme.push(t('haupt.status.gesperrtKurz'));
  const text = probleme.join(', ');
  if (z.statusSchluessel !== null && text !== z.statusSchluessel) {
    $id('status-meldung').textContent =
      text === '' ? t('haupt.status.ansageOk') : t('haupt.status.ansage', { probleme: text });
  }
  z.statusSchluessel = text;
}

let statusNr = 0;
async function statusLaden() {
  const nr = ++statusNr;
  try {
    const s = await invoke('status');
    if (nr !== statusNr) return;
    z.status = s;
  } catch {
    return;
  }
  zeichneStatus();
}

async function kontoLaden() {
  try {
    z.konto = await invoke('konto_sicht');
  } catch {
    z.konto = null;
  }
  zeichneStatus();
}

async function erkennungSchalten() {
  const pause = z.status ? !z.status.pause : true;
  if ((await ausfuehren('pause_setzen', { pause })).ok) await statusLaden();
}

// ---- Waiting update -------------------------------------------------------------------------------------------

function updateSetzen(version) {
  z.update = typeof version === 'string' && version !== '' ? version : null;
  z.updateSpaeter = false;
  z.updateLaedt = false;
  if (z.status) zeichneStatus();
}

// Installing restarts the program: pending edits are saved first, and a failed save keeps the program running.
async function updateJetzt() {
  if (!(await speichernVorNeustart())) {
    melden(t('speichern.fehler', { fehler: ed.stand.fehler }));
    return;
  }
  z.updateLaedt = true;
  zeichneStatus();
  try {
    const antwort = await invoke('aktualisierung_installieren');
    if (antwort === false) {
      z.update = null;
      z.updateLaedt = false;
      zeichneStatus();
    }
  } catch (fehler) {
    z.updateLaedt = false;
    zeichneStatus();
    melden(fehlerText(fehler));
  }
}

// ---- Hints of the typing engine -------------------------------------------------------------------------------

async function freigabeDialog() {
  const dialog = $id('dlg-freigabe');
  if (dialog.open) return;
  const s = z.status;
  const bereich =
    !s || s.eingabeueberwachung === false || s.bedienungshilfen !== false ? 'eingabeueberwachung' : 'bedienungshilfen';
  $id('dlg-freigabe-titel').textContent = t(`dialog.freigabe.${bereich}.titel`);
  $id('dlg-freigabe-text').textContent = t(`dialog.freigabe.${bereich}.text`);
  $id('dlg-freigabe-pfad').textContent = t(`dialog.freigabe.${bereich}.pfad`);
  if ((await frage(dialog)) === 'oeffnen') await ausfuehren('systemeinstellungen_oeffnen', { bereich });
}

function hinweisEmpfangen(nutzlast) {
  const h = typeof nutzlast === 'string' ? { art: nutzlast } : nutzlast ?? {};
  if (h.art === 'freigabe-fehlt') {
    freigabeDialog();
  } else if (h.art === 'makrofehler') {
    const titel = h.titel ?? '';
    if (!h.makro) {
      melden(t('haupt.meldung.makrofehler'), 'warn', { art: 'makrofehler', titel });
      return;
    }
    const grund = h.grund ?? '';
    const text = el(
      'span',
      {},
      textMit('haupt.meldung.makrofehlerDetail', { titel, makro: el('code', {}, h.makro), grund }),
    );
    melden(text, 'warn', { art: 'makrofehler', titel, makro: h.makro, grund });
  }
}

// ---- Front-matter rewrite report ------------------------------------------------------------------------------

function umschreibungZeichnen() {
  const bericht = z.umschreibung;
  const dateien = Array.isArray(bericht.dateien) ? bericht.dateien : [];
  const anzahl = dateien.filter((d) => d.status === 'umgeschrieben').length;
  const pille = (status) => {
    if (status === 'umgeschrieben') return el('span', { class: 'marke-ok' }, t('umschreibung.status.umgeschrieben'));
    if (status === 'fehler') return el('span', { class: 'marke-warn' }, t('umschreibung.status.fehler'));
    return el('span', { class: 'zweittext klein' }, t('umschreibung.status.unveraendert'));
  };
  $id('umschreibung-inhalt').replaceChildren(
    el('p', {}, anzahl === 1 ? t('umschreibung.textEins') : t('umschreibung.text', { anzahl })),
    el(
      'p',
      { class: 'zweittext' },
      bericht.sicherung ? t('umschreibung.sicherung', { pfad: bericht.sicherung }) : t('umschreibung.ohneSicherung'),
    ),
    bericht.fehler ? el('p', { class: 'hinweis-warn' }, bericht.fehler) : null,
    el(
      'details',
      { class: 'umschreibung-liste' },
      el('summary', {}, t('umschreibung.liste')),
      el(
        'ul',
        {},
        dateien.map((d) =>
          el(
            'li',
            {},
            el('code', { class: 'pfad', title: d.datei }, d.datei),
            pille(d.status),
            d.hinweis ? el('span', { class: 'zweittext klein' }, d.hinweis) : null,
          ),
        ),
      ),
    ),
  );
}

async function umschreibungPruefen() {
  let bericht;
  try {
    bericht = await invoke('umschreibung_bericht');
  } catch {
    return;
  }
  if (!bericht || typeof bericht !== 'object') return;
  z.umschreibung = bericht;
  umschreibungZeichnen();
  await frage($id('dlg-umschreibung'));
  z.umschreibung = null;
  invoke('umschreibung_quittieren').catch(() => {});
}

// ---- Snippet editor -------------------------------------------------------------------------------------------

const E = {
  form: $id('editor'),
  gruppe: $id('editor-gruppe'),
  titel: $id('titel'),
  kuerzel: $id('kuerzel'),
  aktiv: $id('aktiv'),
  inhalt: $id('inhalt'),
  schicht: $id('inhalt-schicht'),
  konflikt: $id('konflikt'),
  optionenKnopf: $id('optionen-umschalten'),
  optionenInhalt: $id('optionen-inhalt'),
  zusammenfassung: $id('optionen-zusammenfassung'),
  palette: $id('palette'),
  paletteKnopf: $id('palette-umschalten'),
  verweise: $id('verweis-bereich'),
  vorschauSatz: $id('vorschau-satz'),
  vorschau: $id('vorschau'),
  datei: $id('datei-text'),
  pfad: $id('dateipfad'),
  stand: $id('speicherstand'),
};

const ed = {
  rec: null,
  dirty: false,
  timer: null,
  kette: Promise.resolve(),
  laufend: 0,
  konflikte: [],
  pruefTimer: null,
  pruefNr: 0,
  bestaetigt: new Set(),
  kuerzelGeaendert: new Set(),
  stand: { wort: 'gespeichert', fehler: '' },
  vorschau: null,
  vorschauTimer: null,
  vorschauNr: 0,
  fehlendeKuerzel: [],
  paletteOffen: null,
  einsetzen: false,
};

let palette = null;

function eingabeAus(rec) {
  const kuerzel = rec.kuerzel.trim();
  return {
    id: rec.id,
    gruppe: rec.gruppe,
    titel: rec.titel,
    kuerzel: kuerzel === '' ? null : kuerzel,
    aktiv: rec.aktiv,
    schreibung: rec.schreibung,
    ausloesung: rec.ausloesung,
    inhalt: rec.inhalt,
  };
}

function radioWert(name) {
  return E.form.querySelector(`input[name="${name}"]:checked`)?.value;
}

function radioSetzen(name, wert) {
  for (const r of E.form.querySelectorAll(`input[name="${name}"]`)) r.checked = r.value === wert;
}

function standSetzen(wort, fehler = '') {
  ed.stand = { wort, fehler };
  textSetzen(E.stand, t(`speichern.${wort}`, { fehler }));
  E.stand.classList.toggle('speicherstand-fehler', wort === 'fehler');
}

const TYPEN = ['plain', 'rich', 'shell', 'applescript', 'javascript'];

function zusammenfassungZeichnen() {
  const rec = ed.rec;
  const typ = TYPEN.includes(rec.typ) ? t(`editor.typ.${rec.typ}`) : rec.typ;
  textSetzen(
    E.zusammenfassung,
    [t(`editor.schreibung.${rec.schreibung}`), t(`editor.ausloesung.${rec.ausloesung}`), typ].join(' · '),
  );
}

// Every keystroke passes here: a text that stays the same leaves the document untouched.
function textSetzen(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

function optionenLesen() {
  try {
    return globalThis.sessionStorage.getItem('kerbo.optionen') !== '0';
  } catch {
    return true;
  }
}

function optionenAnwenden(offen = optionenLesen()) {
  E.optionenInhalt.hidden = !offen;
  E.optionenKnopf.setAttribute('aria-expanded', offen ? 'true' : 'false');
}

function optionenUmschalten() {
  const offen = !optionenLesen();
  try {
    globalThis.sessionStorage.setItem('kerbo.optionen', offen ? '1' : '0');
  } catch {
    // Without the window's storage the row still follows the click for now.
  }
  optionenAnwenden(offen);
}

function paletteZeigen() {
  const offen = ed.paletteOffen === true;
  E.palette.hidden = !offen;
  E.paletteKnopf.setAttribute('aria-pressed', offen ? 'true' : 'false');
  E.form.classList.toggle('mit-palette', offen);
  if (!offen) erklaerungVerbergen();
}

function pfadVon(rec) {
  return index.nachId.get(rec.id)?.pfad ?? `${z.liste.basis}/${rec.id}`;
}

function pfadZeichnen() {
  const rec = ed.rec;
  if (rec.id) {
    const pfad = pfadVon(rec);
    E.pfad.disabled = false;
    E.pfad.textContent = pfadKurz(pfad);
    E.pfad.title = pfad;
    E.pfad.setAttribute('aria-label', t('editor.dateiZeigen', { pfad: pfadKurz(pfad) }));
  } else {
    E.pfad.disabled = true;
    E.pfad.textContent = t('editor.pfadNeu', { gruppe: rec.gruppe });
    E.pfad.removeAttribute('title');
    E.pfad.removeAttribute('aria-label');
  }
}

function konfliktTexte(konflikte) {
  return konflikte.map((k) =>
    k.art === 'praefix'
      ? t('konflikt.praefix', { kurz: k.kuerzel[0], lang: k.kuerzel[1] })
      : t('konflikt.doppelt', { kuerzel: k.kuerzel[0], anzahl: k.ids.length, dateien: k.ids.join(', ') }),
  );
}

function hinweisZeichnen() {
  const rec = ed.rec;
  const h = E.konflikt;
  E.kuerzel.setAttribute('aria-invalid', ed.konflikte.length > 0 ? 'true' : 'false');
  let art = null;
  let text = '';
  if (ed.konflikte.length > 0) {
    art = 'warn';
    text = konfliktTexte(ed.konflikte).join(' ');
  } else if (rec.id === null) {
    art = 'info';
    text = t('editor.hinweisNeu', { gruppe: rec.gruppe });
  } else if (rec.kuerzel.trim() !== '' && rec.aktiv) {
    art = 'ok';
    text = t('editor.kuerzelEindeutig');
  }
  h.hidden = art === null;
  h.className = art ? `konflikt hinweis-${art}` : 'konflikt';
  h.textContent = text;
}

function konflikteZeigen(liste) {
  ed.konflikte = Array.isArray(liste) ? liste : [];
  hinweisZeichnen();
}

function konflikteAusListe() {
  const rec = ed.rec;
  if (!rec) return;
  if (rec.id === null || !rec.aktiv) {
    konflikteZeigen([]);
    if (rec.id === null && rec.kuerzel.trim() !== '') pruefungPlanen();
    return;
  }
  konflikteZeigen(z.liste.konflikte.filter((k) => k.ids.includes(rec.id)));
}

function pruefungPlanen() {
  clearTimeout(ed.pruefTimer);
  ed.pruefTimer = setTimeout(() => {
    ed.pruefTimer = null;
    pruefen();
  }, 200);
}

async function pruefen() {
  const rec = ed.rec;
  if (!rec) return;
  const kuerzel = rec.kuerzel.trim();
  const nr = ++ed.pruefNr;
  if (kuerzel === '' || !rec.aktiv) {
    konflikteZeigen([]);
    return;
  }
  try {
    const antwort = await invoke('kuerzel_pruefen', { kuerzel, id: rec.id });
    if (ed.rec !== rec || nr !== ed.pruefNr || rec.kuerzel.trim() !== kuerzel) return;
    konflikteZeigen(antwort);
  } catch (fehler) {
    if (ed.rec === rec) melden(fehlerText(fehler));
  }
}

// The macro layer: the content again, under the transparent text area, with its macros as pills.
const EINFACHE_MAKROS = new Set([
  'enter', 'return', 'tab', 'esc', 'left', 'right', 'up', 'down', 'clipboard', 'cursor', 'selectto', 'nbsp',
  'tabchar', '/optional',
]);
const MAKROS_MIT_ARGUMENT = new Set(['snippet', 'date', 'time', 'input', 'multiline', 'choice', 'optional']);

function makroArt(innen) {
  if (EINFACHE_MAKROS.has(innen)) return 'makro';
  const doppelpunkt = innen.indexOf(':');
  if (doppelpunkt < 0) return null;
  const name = innen.slice(0, doppelpunkt);
  const argument = innen.slice(doppelpunkt + 1);
  if (name === 'delay') return /^[0-9]+$/.test(argument) ? 'makro' : null;
  if (!MAKROS_MIT_ARGUMENT.has(name) || argument === '') return null;
  return name === 'snippet' ? 'snippet' : 'makro';
}

// The marks of a content: doubled braces and recognised macros, as ranges [von, bis) with their class.
function makroMarken(text, fehlend) {
  const marken = [];
  const klammer = /[{}]/g;
  let i = 0;
  while (i < text.length) {
    klammer.lastIndex = i;
    const treffer = klammer.exec(text);
    if (!treffer) break;
    i = treffer.index;
    const c = text[i];
    if (text[i + 1] === c) {
      marken.push({ von: i, bis: i + 2, klasse: 'schicht-klammer' });
      i += 2;
      continue;
    }
    if (c === '{') {
      klammer.lastIndex = i + 1;
      const naechste = klammer.exec(text);
      if (naechste && naechste[0] === '}') {
        const innen = text.slice(i + 1, naechste.index);
        const art = makroArt(innen);
        if (art) {
          const fehlt = art === 'snippet' && fehlend.has(innen.slice('snippet:'.length));
          marken.push({ von: i, bis: naechste.index + 1, klasse: fehlt ? 'schicht-makro schicht-fehlt' : 'schicht-makro' });
          i = naechste.index + 1;
          continue;
        }
      }
    }
    i++;
  }
  return marken;
}

// The layer holds one block per line of the content, each wrapping on its own like the lines of the text area.
// A keystroke redraws only the lines whose text or marks changed, so a long snippet stays quick to edit.
let schichtZeilen = [];

function schichtZeile({ text, teile }) {
  const zeile = el('div', { class: 'schicht-zeile' });
  let frei = 0;
  for (const [von, bis, klasse] of teile) {
    if (frei < von) zeile.append(text.slice(frei, von));
    zeile.append(el('span', { class: klasse }, text.slice(von, bis)));
    frei = bis;
  }
  if (frei < text.length) zeile.append(text.slice(frei));
  // An empty line keeps its height, the last one too.
  if (text === '') zeile.append('\u200b');
  return zeile;
}

function schichtZeichnen() {
  const text = E.inhalt.value;
  const marken = makroMarken(text, new Set(ed.fehlendeKuerzel));
  const neu = [];
  let m = 0;
  for (let anfang = 0; ; ) {
    const umbruch = text.indexOf('\n', anfang);
    const bis = umbruch < 0 ? text.length : umbruch;
    while (m < marken.length && marken[m].bis <= anfang) m++;
    const teile = [];
    for (let j = m; j < marken.length && marken[j].von < bis; j++) {
      const von = Math.max(marken[j].von, anfang);
      const ende = Math.min(marken[j].bis, bis);
      if (von < ende) teile.push([von - anfang, ende - anfang, marken[j].klasse]);
    }
    const zeile = { text: text.slice(anfang, bis), teile };
    zeile.schluessel = `${zeile.text}\u0000${teile.join(';')}`;
    neu.push(zeile);
    if (umbruch < 0) break;
    anfang = umbruch + 1;
  }
  const alt = schichtZeilen;
  let vorn = 0;
  while (vorn < alt.length && vorn < neu.length && alt[vorn].schluessel === neu[vorn].schluessel) vorn++;
  let hinten = 0;
  while (
    hinten < alt.length - vorn &&
    hinten < neu.length - vorn &&
    alt[alt.length - 1 - hinten].schluessel === neu[neu.length - 1 - hinten].schluessel
  ) {
    hinten++;
  }
  for (const zeile of alt.slice(vorn, alt.length - hinten)) zeile.element.remove();
  const danach = hinten > 0 ? alt[alt.length - hinten].element : null;
  const stueck = document.createDocumentFragment();
  for (const zeile of neu.slice(vorn, neu.length - hinten)) {
    zeile.element = schichtZeile(zeile);
    stueck.append(zeile.element);
  }
  E.schicht.insertBefore(stueck, danach);
  for (let i = 0; i < vorn; i++) neu[i].element = alt[i].element;
  for (let i = 0; i < hinten; i++) neu[neu.length - 1 - i].element = alt[alt.length - 1 - i].element;
  schichtZeilen = neu;
}

function vorschauSatzZeichnen() {
  const kuerzel = ed.rec.kuerzel.trim();
  E.vorschauSatz.replaceChildren(
    ...(kuerzel === ''
      ? [t('vorschau.ohneKuerzel')]
      : textMit('vorschau.erscheint', { kuerzel: el('span', { class: 'vorschau-kuerzel' }, kuerzel) })),
  );
}

const TASTEN = ['enter', 'return', 'tab', 'esc', 'left', 'right', 'up', 'down'];

function vorschauZeichnen(teile) {
  if (!Array.isArray(teile) || teile.length === 0) {
    E.vorschau.replaceChildren(el('span', { class: 'zweittext' }, t('vorschau.leer')));
    return;
  }
  const schritt = (text) => el('span', { class: 'vorschau-schritt' }, text);
  const gefuellt = (text) => el('span', { class: 'vorschau-gefuellt' }, text);
  const knoten = [];
  for (const { art, wert } of teile) {
    if (art === 'text') knoten.push(wert);
    else if (art === 'filled') knoten.push(gefuellt(wert));
    else if (art === 'clipboard') knoten.push(gefuellt(t('vorschau.zwischenablage')));
    else if (art === 'field') knoten.push(gefuellt(wert));
    else if (art === 'key') {
      const taste = TASTEN.includes(wert) ? wert : 'enter';
      knoten.push(el('kbd', { class: 'vorschau-taste' }, t(`vorschau.taste.${taste}`)));
      if (taste === 'enter' || taste === 'return') knoten.push(el('br'));
    } else if (art === 'delay') knoten.push(schritt(t('vorschau.pause', { ms: wert })));
    else if (art === 'cursor') {
      knoten.push(el('span', { class: 'vorschau-cursor', role: 'img', 'aria-label': t('vorschau.cursor') }));
    } else if (art === 'select') knoten.push(schritt(t('vorschau.markierung')));
    else if (art === 'optional') knoten.push(schritt(t('vorschau.optional', { name: wert })));
    else if (art === 'optional-end') knoten.push(schritt(t('vorschau.optionalEnde')));
    else if (art === 'snippet-missing') {
      knoten.push(el('span', { class: 'vorschau-fehlt' }, t('vorschau.bausteinFehlt', { kuerzel: wert })));
    } else knoten.push(String(wert ?? ''));
  }
  E.vorschau.replaceChildren(...knoten);
}

function dateiZeichnen(text) {
  const zeilen = String(text ?? '').split('\n');
  if (zeilen.length > 1 && zeilen.at(-1) === '') zeilen.pop();
  let striche = 0;
  E.datei.replaceChildren(
    ...zeilen.map((zeile) => {
      if (striche < 2 && zeile === '---') {
        striche++;
        return el('div', { class: 'datei-zeile zweittext' }, zeile);
      }
      const kopf = striche === 1 ? /^([a-z]+):(.*)$/.exec(zeile) : null;
      if (kopf) {
        return el(
          'div',
          { class: 'datei-zeile' },
          el('span', { class: 'datei-schluessel' }, `${kopf[1]}:`),
          ` ${kopf[2].trim()}`,
        );
      }
      return el('div', { class: 'datei-zeile' }, zeile);
    }),
  );
}

function verweiseZeichnen() {
  E.verweise.replaceChildren(
    ...ed.fehlendeKuerzel.map((kuerzel) =>
      el(
        'p',
        { class: 'verweis hinweis-warn' },
        textMit('editor.verweisUnbekannt', { makro: el('code', {}, `{snippet:${kuerzel}}`) }),
      ),
    ),
  );
}

function fehlendeAbgleichen(teile) {
  const neu = [...new Set((teile ?? []).filter((p) => p.art === 'snippet-missing').map((p) => p.wert))];
  if (neu.length === ed.fehlendeKuerzel.length && neu.every((k, i) => k === ed.fehlendeKuerzel[i])) return;
  ed.fehlendeKuerzel = neu;
  verweiseZeichnen();
  schichtZeichnen();
}

function vorschauPlanen(ms = 250) {
  clearTimeout(ed.vorschauTimer);
  ed.vorschauTimer = null;
  if (ms === 0) {
    vorschauLaden();
    return;
  }
  ed.vorschauTimer = setTimeout(() => {
    ed.vorschauTimer = null;
    vorschauLaden();
  }, ms);
}

async function vorschauLaden() {
  const rec = ed.rec;
  if (!rec) return;
  const nr = ++ed.vorschauNr;
  vorschauSatzZeichnen();
  const kuerzel = rec.kuerzel.trim();
  try {
    const [teile, datei] = await Promise.all([
      invoke('vorschau', { inhalt: rec.inhalt, kuerzel: kuerzel === '' ? null : kuerzel }),
      invoke('datei_text', { eingabe: eingabeAus(rec) }),
    ]);
    if (nr !== ed.vorschauNr || ed.rec !== rec) return;
    ed.vorschau = { teile, datei };
    vorschauZeichnen(teile);
    dateiZeichnen(datei);
    fehlendeAbgleichen(teile);
  } catch (fehler) {
    if (nr === ed.vorschauNr && ed.rec === rec) melden(fehlerText(fehler));
  }
}

// Puts the record's values into the form.
function felderSetzen() {
  const rec = ed.rec;
  E.titel.value = rec.titel;
  E.kuerzel.value = rec.kuerzel;
  schalterSetzen(E.aktiv, rec.aktiv);
  radioSetzen('schreibung', rec.schreibung);
  radioSetzen('ausloesung', rec.ausloesung);
  radioSetzen('typ', rec.typ);
  if (E.inhalt.value !== rec.inhalt) E.inhalt.value = rec.inhalt;
  E.gruppe.textContent = rec.gruppe;
  E.gruppe.title = rec.gruppe;
  E.form.classList.toggle('editor-neu', rec.id === null);
  schichtZeichnen();
  zusammenfassungZeichnen();
  vorschauSatzZeichnen();
  pfadZeichnen();
  palette?.neuZeichnen();
}

function editorOeffnen(b, gruppe) {
  erklaerungVerbergen();
  clearTimeout(ed.timer);
  clearTimeout(ed.pruefTimer);
  ed.rec = b
    ? {
        id: b.id,
        gruppe: b.gruppe,
        titel: b.titel,
        kuerzel: b.kuerzel ?? '',
        aktiv: b.aktiv,
        schreibung: b.schreibung ?? 'sensitive',
        ausloesung: b.ausloesung ?? 'immediate',
        typ: b.typ ?? 'plain',
        inhalt: b.inhalt,
        kuerzelGeaendert: false,
      }
    : {
        id: null,
        gruppe,
        titel: '',
        kuerzel: '',
        aktiv: true,
        schreibung: 'sensitive',
        ausloesung: 'immediate',
        typ: 'plain',
        inhalt: '',
        kuerzelGeaendert: false,
      };
  ed.dirty = false;
  ed.timer = null;
  ed.pruefTimer = null;
  ed.vorschau = null;
  ed.fehlendeKuerzel = [];
  verweiseZeichnen();
  E.vorschau.replaceChildren();
  E.datei.replaceChildren();
  felderSetzen();
  standSetzen(ed.rec.id ? 'gespeichert' : 'neu');
  if (ed.paletteOffen === null) ed.paletteOffen = true;
  paletteZeigen();
  optionenAnwenden();
  konflikteAusListe();
  if ($id('editor-meldungen').querySelector('.meldung')) $id('editor-meldungen').hidden = false;
  listenZeichnen();
  vorschauPlanen(0);
}

function editorSchliessen() {
  clearTimeout(ed.timer);
  clearTimeout(ed.pruefTimer);
  clearTimeout(ed.vorschauTimer);
  ed.rec = null;
  ed.dirty = false;
  ed.timer = null;
  ed.pruefTimer = null;
  ed.vorschauTimer = null;
  erklaerungVerbergen();
  meldungenInsFenster();
  ed.fehlendeKuerzel = [];
  verweiseZeichnen();
  listenZeichnen();
}

// Every edit: into the record, then the preview, the save state, the autosave and, for a new snippet, its row.
function aenderung() {
  const rec = ed.rec;
  if (!rec) return;
  const regelVorher = rec.ausloesung;
  rec.titel = E.titel.value;
  rec.kuerzel = E.kuerzel.value;
  rec.inhalt = E.inhalt.value;
  rec.aktiv = E.aktiv.getAttribute('aria-checked') === 'true';
  rec.schreibung = radioWert('schreibung') ?? rec.schreibung;
  rec.ausloesung = radioWert('ausloesung') ?? rec.ausloesung;
  ed.dirty = true;
  zusammenfassungZeichnen();
  vorschauPlanen(250);
  if (rec.ausloesung !== regelVorher) palette.neuZeichnen();
  if (rec.id !== null) standSetzen('aenderung');
  clearTimeout(ed.timer);
  ed.timer = setTimeout(() => {
    ed.timer = null;
    speichern(false);
  }, 600);
  if (rec.id === null) listenZeichnen();
}

// One chain for all saves: the core receives them in edit order.
function speichern(erzwingen) {
  ed.laufend++;
  const lauf = ed.kette.then(() => speichernJetzt(erzwingen)).finally(() => ed.laufend--);
  ed.kette = lauf.catch(() => {});
  return lauf;
}

async function speichernJetzt(erzwingen) {
  const rec = ed.rec;
  if (!rec || !ed.dirty) return;
  if (rec.id === null) {
    const titel = rec.titel.trim() !== '';
    const kuerzel = rec.kuerzel.trim() !== '';
    if (!(erzwingen === 'knopf' || (titel && (kuerzel || erzwingen)))) return;
  }
  ed.dirty = false;
  standSetzen('speichert');
  try {
    const id = await invoke('baustein_speichern', { eingabe: eingabeAus(rec) });
    rec.id = id;
    if (rec.kuerzelGeaendert) ed.kuerzelGeaendert.add(id);
    if (ed.rec !== rec) return;
    E.form.classList.remove('editor-neu');
    if (ed.dirty || ed.timer !== null) {
      if (ed.stand.wort === 'speichert') standSetzen('aenderung');
    } else {
      standSetzen('gespeichert');
    }
    pfadZeichnen();
    hinweisZeichnen();
    listenZeichnen();
    vorschauPlanen(0);
  } catch (fehler) {
    if (ed.rec !== rec) return;
    ed.dirty = true;
    standSetzen('fehler', fehlerText(fehler));
  }
}

async function ketteAbwarten() {
  let kette;
  do {
    kette = ed.kette;
    await kette;
  } while (kette !== ed.kette);
}

async function sofortSpeichern(art = 'verlassen') {
  clearTimeout(ed.timer);
  ed.timer = null;
  if (ed.rec && (ed.dirty || (art === 'knopf' && ed.rec.id === null))) {
    ed.dirty = true;
    speichern(art);
  }
  await ketteAbwarten();
}

// Before a restart: true when nothing of the editor is left unsaved.
async function speichernVorNeustart() {
  if (!ed.rec) return true;
  await sofortSpeichern(ed.rec.id === null && ed.dirty ? 'knopf' : 'verlassen');
  return !ed.rec || !ed.dirty;
}

async function speichernKnopf(weiter) {
  const rec = ed.rec;
  if (!rec) return;
  await sofortSpeichern('knopf');
  if (ed.rec !== rec || ed.stand.wort === 'fehler') return;
  if (weiter) await neuerBaustein(rec.gruppe);
}

// Whether the user may leave the open snippet: pending edits are saved first; a typed abbreviation that clashes
// asks once per snippet and abbreviation.
async function verlassenErlaubt() {
  const rec = ed.rec;
  if (!rec) return true;
  await sofortSpeichern('verlassen');
  if (ed.rec !== rec) return true;
  // A failed save keeps the editor open, so its edits are not dropped with it.
  if (ed.dirty && ed.stand.wort === 'fehler') {
    melden(t('speichern.fehler', { fehler: ed.stand.fehler }));
    return false;
  }
  if (ed.pruefTimer !== null) {
    clearTimeout(ed.pruefTimer);
    ed.pruefTimer = null;
    await pruefen();
    if (ed.rec !== rec) return true;
  }
  const kuerzel = rec.kuerzel.trim();
  if (kuerzel === '' || !rec.aktiv || ed.konflikte.length === 0) return true;
  if (!rec.kuerzelGeaendert && !(rec.id !== null && ed.kuerzelGeaendert.has(rec.id))) return true;
  const behalten = `${rec.id ?? ''}\n${kuerzel}`;
  if (ed.bestaetigt.has(behalten)) return true;
  $id('dlg-konflikt-text').replaceChildren(...konfliktTexte(ed.konflikte).map((text) => el('p', {}, text)));
  if ((await frage($id('dlg-konflikt'))) === 'behalten') {
    ed.bestaetigt.add(behalten);
    return true;
  }
  E.kuerzel.focus();
  E.kuerzel.select();
  return false;
}

// After every reload of the list: a busy editor keeps what the user typed.
function editorAbgleichen() {
  const rec = ed.rec;
  if (!rec) return;
  if (z.liste.fehler) {
    editorSchliessen();
    return;
  }
  if (rec.id === null) return;
  const b = index.nachId.get(rec.id);
  const beschaeftigt = ed.dirty || ed.timer !== null || ed.laufend > 0 || E.form.contains(document.activeElement);
  if (!b) {
    if (!beschaeftigt) editorSchliessen();
    return;
  }
  if (beschaeftigt) {
    pfadZeichnen();
  } else {
    const neu = {
      titel: b.titel,
      kuerzel: b.kuerzel ?? '',
      aktiv: b.aktiv,
      schreibung: b.schreibung,
      ausloesung: b.ausloesung,
      typ: b.typ,
      inhalt: b.inhalt,
    };
    const anders = Object.entries(neu).some(([k, v]) => rec[k] !== v);
    Object.assign(rec, neu);
    felderSetzen();
    if (anders) vorschauPlanen(0);
  }
  if (ed.pruefTimer === null) konflikteAusListe();
}

async function loeschen() {
  const rec = ed.rec;
  if (!rec) return;
  if (rec.id === null) {
    clearTimeout(ed.timer);
    ed.timer = null;
    await ketteAbwarten();
    if (rec.id === null) {
      if (ed.rec === rec) editorSchliessen();
      return;
    }
  }
  const kuerzel = rec.kuerzel.trim();
  const titel = rec.titel.trim() || rec.id;
  $id('dlg-loeschen-titel').textContent =
    kuerzel === '' ? t('dialog.loeschen.titel', { titel }) : t('dialog.loeschen.titelKuerzel', { titel, kuerzel });
  const pfad = pfadVon(rec);
  $id('dlg-loeschen-pfad').textContent = pfadKurz(pfad);
  $id('dlg-loeschen-pfad').title = pfad;
  if ((await frage($id('dlg-loeschen'))) !== 'loeschen') return;
  clearTimeout(ed.timer);
  ed.timer = null;
  const warDirty = ed.dirty;
  ed.dirty = false;
  await ketteAbwarten();
  try {
    await invoke('baustein_loeschen', { id: rec.id });
  } catch (fehler) {
    if (ed.rec === rec && warDirty) ed.dirty = true;
    melden(fehlerText(fehler));
    return;
  }
  if (ed.rec === rec) editorSchliessen();
  await laden();
  $id('neuer-baustein').focus();
}

function editorTexteZeichnen() {
  standSetzen(ed.stand.wort, ed.stand.fehler);
  zusammenfassungZeichnen();
  hinweisZeichnen();
  pfadZeichnen();
  verweiseZeichnen();
  vorschauPlanen(0);
}

// ---- Inserting into the content -------------------------------------------------------------------------------

// Replaces the range with the text as an edit of the text area (its undo and its input event), then places the
// caret: at `caret`, on the first `markiert` part of the text, or after the text.
function einsetzen(text, von, bis, { caret, markiert } = {}) {
  const ta = E.inhalt;
  ta.focus();
  ta.setSelectionRange(von, bis);
  let eingesetzt = false;
  ed.einsetzen = true;
  try {
    eingesetzt = document.execCommand('insertText', false, text);
  } catch {
    eingesetzt = false;
  } finally {
    ed.einsetzen = false;
  }
  if (!eingesetzt || ta.value.slice(von, von + text.length) !== text) {
    ta.setRangeText(text, von, bis, 'end');
    ta.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: text }));
  }
  if (markiert !== undefined && text.includes(markiert)) {
    const anfang = von + text.indexOf(markiert);
    ta.setSelectionRange(anfang, anfang + markiert.length);
  } else {
    const stelle = caret ?? von + text.length;
    ta.setSelectionRange(stelle, stelle);
  }
}

// A character of a date or time format typed right after such a macro goes inside it.
function formatTippen(ereignis) {
  if (ed.einsetzen || ereignis.inputType !== 'insertText' || !FORMATZEICHEN.includes(ereignis.data)) return;
  const ta = E.inhalt;
  const { selectionStart: von, selectionEnd: bis } = ta;
  if (von !== bis || !formatAmEnde(ta.value.slice(0, von))) return;
  ereignis.preventDefault();
  einsetzen(ereignis.data, von - 1, von - 1, { caret: von + 1 });
}

async function snippetWaehlen() {
  const rec = ed.rec;
  const ta = E.inhalt;
  const { selectionStart: von, selectionEnd: bis } = ta;
  const andere = z.liste.bausteine
    .filter((b) => b.aktiv && b.kuerzel && b.id !== rec.id)
    .sort((a, b) => a.kuerzel.localeCompare(b.kuerzel));
  if (andere.length === 0) {
    melden(t('haupt.meldung.keinSnippet'));
    return;
  }
  const wahl = $id('snippet-wahl');
  wahl.replaceChildren(...andere.map((b) => el('option', { value: b.kuerzel }, `${b.kuerzel} (${b.titel})`)));
  wahl.selectedIndex = 0;
  const antwort = await frage($id('dlg-snippet'));
  if (ed.rec !== rec) return;
  if (antwort === 'einfuegen' && wahl.value) einsetzen(`{snippet:${wahl.value}}`, von, bis);
  else {
    ta.focus();
    ta.setSelectionRange(von, bis);
  }
}

async function feldFragen(daten, gruppe) {
  const rec = ed.rec;
  const ta = E.inhalt;
  const { selectionStart: von, selectionEnd: bis } = ta;
  const dialog = $id('dlg-feld');
  const name = $id('feld-name');
  const werte = $id('feld-werte');
  $id('dlg-feld-titel').textContent = t('dialog.feld.titel', { art: t(textSchluessel(gruppe, daten.eintrag, 'label')) });
  name.value = t(`dialog.feld.vorgabe.${daten.feldart}`);
  werte.value = 'A|B|C';
  $id('feld-werte-zeile').hidden = daten.feldart !== 'choice';
  const antwort = frage(dialog);
  name.focus();
  name.select();
  const wert = await antwort;
  if (ed.rec !== rec) return;
  ta.focus();
  ta.setSelectionRange(von, bis);
  if (wert !== 'einfuegen') return;
  const einsatz = feldEinsatz(daten.feldart, name.value, werte.value, ta.value.slice(von, bis));
  if (!einsatz) return;
  einsetzen(einsatz.vor + einsatz.nach, von, bis, { caret: von + einsatz.vor.length });
}

function paletteEinfuegen(daten, gruppe) {
  const rec = ed.rec;
  if (!rec) return;
  const ta = E.inhalt;
  const { selectionStart: von, selectionEnd: bis } = ta;
  if (daten.art === 'ausloesung') {
    radioSetzen('ausloesung', daten.wert);
    aenderung();
    palette.neuZeichnen();
  } else if (daten.art === 'datum' || daten.art === 'zeit') {
    const makro = daten.art === 'datum' ? 'date' : 'time';
    if (von === bis && formatAmEnde(ta.value.slice(0, von), [makro])) {
      einsetzen(daten.code, von - 1, von - 1, { caret: von + daten.code.length });
    } else {
      einsetzen(`{${makro}:${daten.code}}`, von, bis);
    }
  } else if (daten.art === 'makro') {
    einsetzen(daten.text, von, bis, { markiert: daten.markiert });
  } else if (daten.art === 'snippet') {
    snippetWaehlen();
  } else if (daten.art === 'feld') {
    feldFragen(daten, gruppe);
  }
}

// ---- Start ----------------------------------------------------------------------------------------------------

function allesNeuZeichnen() {
  statusLaden();
  zeilenVergessen();
  listenZeichnen();
  basisZeichnen();
  zeichneStatus();
  palette.neuZeichnen();
  if (ed.rec) editorTexteZeichnen();
  if (z.umschreibung) umschreibungZeichnen();
  meldungsTexteZeichnen();
}

await i18nLaden();
spracheFolgen(allesNeuZeichnen);
themaFolgen();

$id('erkennung').addEventListener('click', erkennungSchalten);
$id('einstellungen-oeffnen').addEventListener('click', () => ausfuehren('fenster_oeffnen', { name: 'einstellungen' }));
$id('filter').addEventListener('input', (ereignis) => {
  z.filter = ereignis.target.value;
  listenZeichnen();
});
$id('neue-gruppe').addEventListener('click', neueGruppe);
$id('gruppe-name').addEventListener('input', gruppenPfadZeichnen);
$id('gruppen').addEventListener('click', (ereignis) => {
  const zeile = ereignis.target.closest('[data-gruppe]');
  if (zeile) gruppeWaehlen(zeile.dataset.gruppe);
});
$id('bausteine').addEventListener('click', (ereignis) => {
  const zeile = ereignis.target.closest('[data-id]');
  if (zeile) bausteinWaehlen(zeile.dataset.id);
});
pfeilNavigation($id('gruppen'));
pfeilNavigation($id('bausteine'));
$id('symbole-anlegen').addEventListener('click', symboleAnlegen);
$id('gruppe-schalten').addEventListener('click', gruppeSchalten);
$id('neuer-baustein').addEventListener('click', () => neuerBaustein(z.sichtbareGruppe));
$id('ersten-anlegen').addEventListener('click', () => neuerBaustein(z.sichtbareGruppe));
$id('basis-oeffnen').addEventListener('click', () => ausfuehren('basisordner_oeffnen'));
$id('ueber-oeffnen').addEventListener('click', () => ausfuehren('fenster_oeffnen', { name: 'ueber' }));
$id('basis-suchen').addEventListener('click', () => {
  laden();
  statusLaden();
});
$id('basis-anlegen').addEventListener('click', async () => {
  if (!(await ausfuehren('basisordner_anlegen')).ok) return;
  laden();
  statusLaden();
});
$id('basis-waehlen').addEventListener('click', () => ausfuehren('fenster_oeffnen', { name: 'einstellungen' }));
document.addEventListener('keydown', escMeldung);

E.titel.addEventListener('input', aenderung);
E.kuerzel.addEventListener('input', () => {
  aenderung();
  const rec = ed.rec;
  if (!rec) return;
  vorschauSatzZeichnen();
  rec.kuerzelGeaendert = true;
  if (rec.id !== null) ed.kuerzelGeaendert.add(rec.id);
  pruefungPlanen();
});
E.inhalt.addEventListener('beforeinput', formatTippen);
E.inhalt.addEventListener('input', () => {
  schichtZeichnen();
  aenderung();
});
E.aktiv.addEventListener('click', () => {
  if (!ed.rec) return;
  schalterSetzen(E.aktiv, E.aktiv.getAttribute('aria-checked') !== 'true');
  aenderung();
  pruefungPlanen();
});
for (const name of ['schreibung', 'ausloesung']) {
  for (const r of E.form.querySelectorAll(`input[name="${name}"]`)) r.addEventListener('change', aenderung);
}
E.optionenKnopf.addEventListener('click', optionenUmschalten);
E.paletteKnopf.addEventListener('click', () => {
  ed.paletteOffen = !ed.paletteOffen;
  paletteZeigen();
});
$id('loeschen').addEventListener('click', loeschen);
E.pfad.addEventListener('click', () => {
  if (ed.rec?.id) ausfuehren('datei_zeigen', { id: ed.rec.id });
});
$id('speichern').addEventListener('click', () => speichernKnopf(false));
$id('speichern-weiter').addEventListener('click', () => speichernKnopf(true));
const snippetWahl = $id('snippet-wahl');
const snippetOk = $id('dlg-snippet').querySelector('button[type="submit"]');
snippetWahl.addEventListener('dblclick', () => snippetWahl.form.requestSubmit(snippetOk));
snippetWahl.addEventListener('keydown', (ereignis) => {
  if (ereignis.key !== 'Enter') return;
  ereignis.preventDefault();
  snippetWahl.form.requestSubmit(snippetOk);
});
globalThis.addEventListener('blur', () => sofortSpeichern());
// A while after the window was closed the program ends it to free its memory, unless it still holds what the user
// has not saved: edits not yet stored (a failed save is tried again now) or a new snippet that cannot be stored yet.
globalThis.addEventListener('kerbo-verwerfen', (ereignis) => {
  const rec = ed.rec;
  if (!rec) return;
  const neuMitInhalt = rec.id === null && [rec.titel, rec.kuerzel, rec.inhalt].some((w) => String(w ?? '').trim() !== '');
  if (!(ed.dirty || ed.timer !== null || ed.laufend > 0 || neuMitInhalt)) return;
  ereignis.preventDefault();
  if (ed.dirty && ed.timer === null && ed.laufend === 0) sofortSpeichern();
});

listen('bausteine-geaendert', () => laden());
listen('status-geaendert', ({ payload }) => {
  if (payload && typeof payload === 'object') {
    statusNr++;
    z.status = payload;
    zeichneStatus();
  }
});
listen('konto-geaendert', () => kontoLaden());
listen('aktualisierung-bereit', ({ payload }) => updateSetzen(payload));
listen('ausloesung-hinweis', ({ payload }) => hinweisEmpfangen(payload));

invoke('aktualisierung_bereit').then(updateSetzen, () => {});

palette = paletteBauen(paletteEinfuegen, () => ed.rec?.ausloesung ?? 'immediate');
erkennungZeichnen();
spalteZeichnen();

laden();
statusLaden().then(kontoLaden);
umschreibungPruefen();
