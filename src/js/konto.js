// Account section of the settings page: login by code, the first-sync preview, the sync state, deletions and
// conflicts to decide, the files left out, and logout. It shows what the core's account view says and turns every
// short error code into a text of the page tables.
import { invoke, listen } from './api.js';
import { sprache, t } from './i18n.js';
import { $, einstellungenAendern, el, fehlerText, frage } from './gemeinsam.js';

const TAKT_MS = 2000;

let behaelter = null;
let knoten = null;
let s = null;
let vorschau = null;
let vorschauFehler = null;
let vorschauLaeuft = false;
let ansicht = null;
let meldung = null;
let meldungGut = false;
let ticker = null;
let gezeichnet = null;
let fokusNach = null;
// The preview-protection form outlives redraws (typed text survives the polling) until the language changes.
let schutz = null;

function codeText(code) {
  if (!code) return '';
  if (String(code).startsWith('dienst_')) return t('konto.code.dienst');
  const schluessel = `konto.code.${code}`;
  const text = t(schluessel);
  return text === schluessel ? t('konto.code.unbekannt', { code }) : text;
}

// A command fails with a short code as text; anything else is shown as any page shows a failure.
function fehlerMeldung(fehler) {
  return typeof fehler === 'string' ? codeText(fehler) : fehlerText(fehler);
}

function zeitText(sekunden) {
  return new Intl.DateTimeFormat(sprache, { dateStyle: 'short', timeStyle: 'short' }).format(new Date(sekunden * 1000));
}

function lageText() {
  const lage = s?.lage ?? {};
  if (lage.laeuft) return t('konto.lage.laeuft');
  if (lage.fehler) return t('konto.lage.fehler', { grund: codeText(lage.fehler) });
  if (typeof lage.letzter_abgleich === 'number') return t('konto.lage.zuletzt', { zeit: zeitText(lage.letzter_abgleich) });
  return t('konto.lage.nie');
}

// The address of one of the service's pages: the device page with its last part exchanged.
function dienstSeite(pfad) {
  return String(s?.seite_geraet ?? '').replace(/\/geraet$/, pfad);
}

function textSetzen(element, text) {
  if (element.textContent !== text) element.textContent = text;
  element.hidden = text === '';
}

// The message lines are kept across redraws, so a screen reader announces each message once.
function meldungenZeigen() {
  textSetzen(knoten.fehler, meldung && !meldungGut ? meldung : '');
  textSetzen(knoten.erfolg, meldung && meldungGut ? meldung : '');
}

function meldungSetzen(text, gut = false) {
  meldung = text || null;
  meldungGut = gut;
  if (knoten) meldungenZeigen();
}

async function lesen() {
  try {
    s = await invoke('konto_sicht');
  } catch (fehler) {
    meldungSetzen(fehlerText(fehler));
  }
  if (s) {
    if (s.angemeldet && !s.bestaetigt && !vorschau && !vorschauLaeuft && vorschauFehler === null) vorschauLaden();
    if (!s.angemeldet || s.bestaetigt) {
      vorschau = null;
      vorschauFehler = null;
    }
    if (ansicht && !(s.konflikte ?? []).includes(ansicht.pfad)) ansicht = null;
  }
  zeichnen();
}

async function vorschauLaden() {
  vorschauLaeuft = true;
  vorschauFehler = null;
  zeichnen();
  try {
    vorschau = await invoke('konto_vorschau');
  } catch (fehler) {
    vorschauFehler = fehlerMeldung(fehler);
  }
  vorschauLaeuft = false;
  zeichnen();
}

// Each action clears the message, runs, turns a failure into the message, asks for the focus on its button and
// reads the view again.
async function aktion(kennung, ausfuehren) {
  meldungSetzen(null);
  try {
    await ausfuehren();
  } catch (fehler) {
    meldungSetzen(fehlerMeldung(fehler));
  }
  fokusNach = kennung;
  await lesen();
}

function knopf(schluessel, ausfuehren, { klasse = 'knopf sekundaer klein', kennung = schluessel } = {}) {
  const k = el('button', { type: 'button', class: klasse, 'data-kennung': kennung }, t(schluessel));
  k.addEventListener('click', () => aktion(kennung, ausfuehren));
  return k;
}

const knoepfe = (...kinder) => el('div', { class: 'konto-knoepfe' }, kinder);
const PRIMAER = { klasse: 'knopf primaer klein' };

function abgemeldetBlock() {
  return el(
    'div',
    { class: 'konto-block' },
    el('p', {}, t('konto.abgemeldet.weg')),
    el('p', { class: 'zweittext klein' }, t('konto.abgemeldet.daten')),
    knoepfe(
      knopf('konto.anmelden', () => invoke('konto_anmelden'), PRIMAER),
      knopf('konto.erstellen', () => invoke('link_oeffnen', { url: dienstSeite('/registrieren') })),
    ),
  );
}

function anmeldungBlock() {
  const a = s.anmeldung;
  const abbrechen = knopf('allgemein.abbrechen', () => invoke('konto_anmeldung_abbrechen'));
  if (a.ausgang) {
    return el(
      'div',
      { class: 'konto-block' },
      el('p', { class: 'hinweis-warn', role: 'alert' }, codeText(a.ausgang)),
      knoepfe(knopf('konto.anmeldung.neu', () => invoke('konto_anmelden'), PRIMAER), abbrechen),
    );
  }
  const code = String(a.benutzercode ?? '');
  const minuten = Math.max(1, Math.ceil((Number(a.rest_sek) || 0) / 60));
  return el(
    'div',
    { class: 'konto-block' },
    el('p', {}, t('konto.anmeldung.text')),
    el('p', { class: 'konto-code', 'aria-hidden': 'true' }, code),
    el('p', { class: 'sr-nur' }, t('konto.anmeldung.codeLabel', { code: [...code].join(' ') })),
    el('p', { class: 'zweittext klein' }, t('konto.anmeldung.rest', { minuten })),
    knoepfe(knopf('konto.anmeldung.seite', () => invoke('link_oeffnen', { url: dienstSeite('/geraet') }), PRIMAER), abbrechen),
  );
}

function ersterBlock() {
  const teile = [el('h3', {}, t('konto.erster.titel'))];
  if (vorschauFehler !== null && !vorschauLaeuft) {
    teile.push(
      el('p', { class: 'hinweis-warn' }, t('konto.erster.fehler', { grund: vorschauFehler })),
      knoepfe(knopf('konto.erster.neu', () => vorschauLaden())),
    );
  } else if (vorschauLaeuft || !vorschau) {
    teile.push(el('p', { class: 'zweittext' }, t('konto.erster.laedt')));
  } else {
    const kollisionen = Array.isArray(vorschau.kollisionen) ? vorschau.kollisionen : [];
    teile.push(
      el('p', {}, t('konto.erster.zahlen', { server: vorschau.vom_server, lokal: vorschau.hochladen, gleich: vorschau.gleich })),
      el('p', { class: 'zweittext klein' }, t('konto.erster.erklaerung')),
    );
    if (kollisionen.length > 0) {
      teile.push(
        el('p', {}, t('konto.erster.kollisionen', { anzahl: kollisionen.length })),
        el('ul', { class: 'konto-liste' }, kollisionen.map((pfad) => el('li', { class: 'pfad', title: pfad }, pfad))),
      );
    }
    teile.push(knoepfe(knopf('konto.erster.ok', () => invoke('konto_bestaetigen'), PRIMAER)));
  }
  return el('div', { class: 'konto-kasten' }, teile);
}

function selbstSchalter() {
  const an = s.abgleich_selbst !== false;
  const schalter = el(
    'button',
    {
      type: 'button',
      id: 'abgleich-selbst',
      class: 'schalter',
      role: 'switch',
      'aria-checked': an ? 'true' : 'false',
      'aria-describedby': 'abgleich-selbst-hilfe',
    },
    t('konto.selbst.schalter'),
  );
  schalter.addEventListener('click', async () => {
    meldungSetzen(null);
    try {
      await einstellungenAendern((e) => ({ abgleich_selbst: e.abgleich_selbst === false }));
    } catch (fehler) {
      meldungSetzen(fehlerText(fehler));
    }
    fokusNach = 'abgleich-selbst';
    await lesen();
  });
  return el(
    'div',
    { class: 'konto-feld' },
    schalter,
    el('p', { id: 'abgleich-selbst-hilfe', class: 'zweittext klein' }, t(an ? 'konto.selbst.an' : 'konto.selbst.aus')),
  );
}

async function vergleichen(pfad) {
  if (ansicht?.pfad === pfad) {
    ansicht = null;
    return;
  }
  const antwort = await invoke('konto_konflikt_ansicht', { pfad });
  ansicht = { pfad, lokal: String(antwort?.lokal ?? ''), server: String(antwort?.server ?? '') };
}

async function loesen(pfad, wahl) {
  await invoke('konto_konflikt_loesen', { pfad, wahl });
  if (ansicht?.pfad === pfad) ansicht = null;
}

function vergleichBlock() {
  const seite = (id, schluessel, text) =>
    el(
      'div',
      { class: 'konto-seite' },
      el('h4', { id }, t(schluessel)),
      el('pre', { class: 'konto-text', tabindex: '0', 'aria-labelledby': id }, text),
    );
  return el(
    'div',
    { class: 'konto-vergleich' },
    seite('vergleich-lokal', 'konto.konflikt.lokal', ansicht.lokal),
    seite('vergleich-konto', 'konto.konflikt.vomServer', ansicht.server),
  );
}

function konfliktListe() {
  const zeile = (pfad) => {
    const offen = ansicht?.pfad === pfad;
    return el(
      'li',
      { class: 'konto-konflikt' },
      el('span', { class: 'pfad', title: pfad }, pfad),
      el(
        'div',
        { class: 'konto-knoepfe', role: 'group', 'aria-label': t('konto.konflikt.gruppe', { pfad }) },
        knopf(offen ? 'konto.konflikt.verbergen' : 'konto.konflikt.zeigen', () => vergleichen(pfad), {
          kennung: `zeigen:${pfad}`,
        }),
        knopf('konto.konflikt.meine', () => loesen(pfad, 'meine'), { kennung: `meine:${pfad}` }),
        knopf('konto.konflikt.server', () => loesen(pfad, 'server'), { kennung: `server:${pfad}` }),
        knopf('konto.konflikt.beide', () => loesen(pfad, 'beide'), { kennung: `beide:${pfad}` }),
      ),
      offen ? vergleichBlock() : null,
    );
  };
  return el(
    'div',
    { class: 'konto-kasten' },
    el('h3', {}, t('konto.konflikt.titel', { anzahl: s.konflikte.length })),
    el('p', { class: 'zweittext klein' }, t('konto.konflikt.erklaerung')),
    el('ul', { class: 'konto-konflikte' }, s.konflikte.map(zeile)),
  );
}

function abmeldenKnopf() {
  const k = el('button', { type: 'button', class: 'knopf sekundaer klein', 'data-kennung': 'konto.abmelden' }, t('konto.abmelden'));
  k.addEventListener('click', async () => {
    if ((await frage($('#dlg-abmelden'))) !== 'abmelden') return;
    await aktion('konto.abmelden', () => invoke('konto_abmelden'));
  });
  return k;
}

function angemeldetBlock() {
  const lage = s.lage ?? {};
  const teile = [
    el('p', { class: 'konto-adresse' }, s.konto_adresse ? s.konto_adresse : t('konto.adresseFehlt')),
  ];
  if (!s.bestaetigt) {
    teile.push(ersterBlock());
  } else {
    teile.push(
      el(
        'div',
        { class: 'konto-zeile' },
        el('span', { class: 'etikett' }, t('konto.abgleich')),
        el('span', { class: 'konto-lage' }, lageText()),
        knopf('konto.abgleichen', () => invoke('konto_abgleichen')),
      ),
      selbstSchalter(),
    );
  }
  if (lage.loeschen_wartet !== null && lage.loeschen_wartet !== undefined) {
    teile.push(
      el(
        'div',
        { class: 'hinweis-info konto-kasten' },
        el('p', {}, t('konto.loeschen.text', { anzahl: lage.loeschen_wartet })),
        knoepfe(knopf('konto.loeschen.ok', () => invoke('konto_loeschen_bestaetigen'), { klasse: 'knopf warn klein' })),
      ),
    );
  }
  if ((s.konflikte ?? []).length > 0) teile.push(konfliktListe());
  if ((s.offen ?? []).length > 0) {
    teile.push(
      el(
        'div',
        { class: 'konto-kasten' },
        el('h3', {}, t('konto.offen.titel')),
        el(
          'ul',
          { class: 'konto-liste' },
          s.offen.map((o) => el('li', {}, el('span', { class: 'pfad', title: o.pfad }, o.pfad), el('span', { class: 'zweittext klein' }, codeText(o.code)))),
        ),
      ),
    );
  }
  teile.push(knoepfe(abmeldenKnopf()));
  return el('div', { class: 'konto-block' }, teile);
}

function schutzFormular() {
  if (schutz?.sprache === sprache) return schutz.form;
  const name = el('input', { id: 'schutz-name', class: 'feld', type: 'text', autocomplete: 'off', spellcheck: 'false' });
  const kennwort = el('input', { id: 'schutz-kennwort', class: 'feld', type: 'password', autocomplete: 'off' });
  const form = el(
    'form',
    { class: 'konto-kasten konto-schutz', novalidate: true, autocomplete: 'off' },
    el('h3', {}, t('konto.schutz.titel')),
    el('p', { class: 'zweittext klein' }, t('konto.schutz.erklaerung')),
    el('label', { for: 'schutz-name' }, t('konto.schutz.name')),
    name,
    el('label', { for: 'schutz-kennwort' }, t('konto.schutz.kennwort')),
    kennwort,
    knoepfe(el('button', { type: 'submit', class: 'knopf sekundaer klein', 'data-kennung': 'konto.schutz.ok' }, t('konto.schutz.ok'))),
  );
  form.addEventListener('submit', async (ereignis) => {
    ereignis.preventDefault();
    meldungSetzen(null);
    try {
      await invoke('konto_schutz_setzen', { name: name.value, kennwort: kennwort.value });
      meldungSetzen(t('konto.schutz.gesetzt'), true);
      kennwort.value = '';
    } catch (fehler) {
      meldungSetzen(fehlerMeldung(fehler));
    }
    fokusNach = 'konto.schutz.ok';
    await lesen();
  });
  schutz = { form, sprache };
  return form;
}

// What the content shows, with the login's remaining time in whole minutes, so that the polling every two
// seconds redraws only when the shown minute changes.
function fingerabdruck() {
  return JSON.stringify([s, vorschau, vorschauFehler, vorschauLaeuft, ansicht, sprache], (name, wert) =>
    name === 'rest_sek' && typeof wert === 'number' ? Math.ceil(wert / 60) : wert,
  );
}

const kennungVon = (element) => element?.dataset?.kennung || element?.id || null;
const finden = (kennung) =>
  [...knoten.inhalt.querySelectorAll('[data-kennung], [id]')].find((e) => kennungVon(e) === kennung) ?? null;
const FOKUSSIERBAR = 'button:not(:disabled), input:not(:disabled), select, textarea, [tabindex="0"], a[href]';

export function zeichnen() {
  if (!behaelter || !knoten || !s) return;
  meldungenZeigen();
  const lageZeile = s.angemeldet && s.bestaetigt && !s.anmeldung ? lageText() : '';
  if (knoten.lage.textContent !== lageZeile) knoten.lage.textContent = lageZeile;

  const abdruck = fingerabdruck();
  if (abdruck !== gezeichnet) {
    gezeichnet = abdruck;
    const aktiv = document.activeElement;
    const fokusDrin = aktiv instanceof Element && knoten.inhalt.contains(aktiv);
    const kennung = fokusDrin ? kennungVon(aktiv) : null;
    const teile = [];
    if (s.lage?.stand_beschaedigt) teile.push(el('p', { class: 'hinweis-warn' }, t('konto.standBeschaedigt')));
    if (s.anmeldung) teile.push(anmeldungBlock());
    else if (!s.angemeldet) teile.push(abgemeldetBlock());
    else teile.push(angemeldetBlock());
    if (s.vorschau_bau === true) teile.push(schutzFormular());
    knoten.inhalt.replaceChildren(...teile);
    if (fokusDrin) ((kennung && finden(kennung)) ?? knoten.inhalt.querySelector(FOKUSSIERBAR))?.focus();
  }
  if (fokusNach) {
    const frei = !document.activeElement || document.activeElement === document.body;
    if (frei) finden(fokusNach)?.focus();
    fokusNach = null;
  }

  clearInterval(ticker);
  ticker = null;
  if (s.anmeldung && !s.anmeldung.ausgang) ticker = setInterval(lesen, TAKT_MS);
}

export function kontoEinrichten(ziel) {
  behaelter = ziel;
  knoten = {
    fehler: el('p', { class: 'hinweis-warn konto-meldung', role: 'alert', hidden: true }),
    erfolg: el('p', { class: 'hinweis-ok konto-meldung', role: 'status', hidden: true }),
    lage: el('p', { class: 'sr-nur', role: 'status' }),
    inhalt: el('div', { class: 'konto-inhalt' }),
  };
  ziel.replaceChildren(knoten.fehler, knoten.erfolg, knoten.lage, knoten.inhalt);
  listen('konto-geaendert', () => lesen());
  globalThis.addEventListener('pagehide', () => {
    clearInterval(ticker);
    ticker = null;
  });
  return lesen();
}
