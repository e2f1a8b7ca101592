// The pages' texts: picks the language, loads its table and the English one, looks keys up and writes the texts of
// every element marked with data-i18n or data-i18n-attr.
import { invoke, listen, mitApp } from './api.js';

export const SPRACHEN = ['de', 'fr', 'it', 'en'];

export let sprache = 'en';

let tabelle = {};
let englisch = {};
const geladen = new Map();

const plattform = `${globalThis.navigator?.platform ?? ''} ${globalThis.navigator?.userAgent ?? ''}`;
export const istMac = /mac/i.test(plattform);

function tabelleLaden(code) {
  if (!geladen.has(code)) {
    geladen.set(
      code,
      fetch(`i18n/${code}.json`)
        .then((antwort) => (antwort.ok ? antwort.json() : antwort.text().then(() => ({}))))
        .then((inhalt) => (inhalt && typeof inhalt === 'object' && !Array.isArray(inhalt) ? inhalt : {}))
        .catch(() => ({})),
    );
  }
  return geladen.get(code);
}

function nachschlagen(schluessel) {
  for (const t of [tabelle, englisch]) {
    if (Object.hasOwn(t, schluessel) && typeof t[schluessel] === 'string') return t[schluessel];
  }
  return undefined;
}

// Fills every "{name}" whose name is a field of werte, in one pass over the text: a value that itself holds
// "{...}" is shown as it is and never filled again. Other placeholders stay as they stand.
export function platzhalterFuellen(text, werte) {
  if (!werte) return text;
  return text.replace(/\{([A-Za-z0-9_]+)\}/g, (ganz, name) =>
    Object.hasOwn(werte, name) && werte[name] !== undefined ? String(werte[name]) : ganz,
  );
}

export function t(schluessel, werte) {
  const fuerWindows = istMac ? undefined : nachschlagen(`${schluessel}.win`);
  const text = fuerWindows ?? nachschlagen(schluessel) ?? schluessel;
  return platzhalterFuellen(text, werte);
}

function elementeMit(wurzel, attribut) {
  const liste = [...wurzel.querySelectorAll(`[${attribut}]`)];
  if (wurzel.nodeType === 1 && wurzel.hasAttribute(attribut)) liste.unshift(wurzel);
  return liste;
}

export function anwenden(wurzel = document) {
  for (const element of elementeMit(wurzel, 'data-i18n')) {
    element.textContent = t(element.getAttribute('data-i18n'));
  }
  for (const element of elementeMit(wurzel, 'data-i18n-attr')) {
    for (const paar of element.getAttribute('data-i18n-attr').split(';')) {
      const [attribut = '', schluessel = ''] = paar.split(':').map((teil) => teil.trim());
      if (attribut && schluessel) element.setAttribute(attribut, t(schluessel));
    }
  }
}

async function spracheBestimmen() {
  if (!mitApp()) {
    const gewuenscht = new URLSearchParams(globalThis.location?.search ?? '').get('sprache');
    if (SPRACHEN.includes(gewuenscht)) return gewuenscht;
  }
  try {
    const code = await invoke('sprache_wirksam');
    if (SPRACHEN.includes(code)) return code;
  } catch {
    // The browser's language decides below.
  }
  const browser = (globalThis.navigator?.language ?? '').slice(0, 2).toLowerCase();
  return SPRACHEN.includes(browser) ? browser : 'en';
}

export async function i18nLaden() {
  // English is always needed as the fallback: its fetch runs while the language is still being asked for.
  tabelleLaden('en');
  const code = await spracheBestimmen();
  const [eigene, en] = await Promise.all([tabelleLaden(code), tabelleLaden('en')]);
  sprache = code;
  tabelle = eigene;
  englisch = en;
  document.documentElement.lang = code;
  anwenden(document);
  return code;
}

export function spracheFolgen(neuZeichnen) {
  return listen('einstellungen-geaendert', async () => {
    const vorher = sprache;
    const code = await i18nLaden();
    if (code !== vorher) neuZeichnen(code);
  });
}
