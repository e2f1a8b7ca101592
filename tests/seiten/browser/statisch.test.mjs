// The six pages as written: the one head every page has, no inline behaviour or style, no text of their own
// beyond the allowed few, switches that are plain buttons, and every text key in all four tables.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { SRC } from '../../../scripts/seitenrichtlinie.mjs';
import { FENSTER, seitenTest } from '../harness.mjs';

const SKRIPT = { 'index.html': 'haupt' };
const TITEL = {
  'index.html': 'haupt.fenstertitel',
  'suche.html': 'suche.fenstertitel',
  'eingabe.html': 'eingabe.fenstertitel',
  'einstellungen.html': 'einst.fenstertitel',
  'erster-start.html': 'erst.fenstertitel',
  'ueber.html': 'ueber.fenstertitel',
};
const tabellen = Object.fromEntries(
  ['de', 'fr', 'it', 'en'].map((c) => [c, JSON.parse(readFileSync(join(SRC, 'i18n', `${c}.json`), 'utf8'))]),
);

seitenTest('every page: the prescribed head, no inline behaviour or style, texts only from the tables', async (s) => {
  const page = await s.zeigen('ueber');
  await s.bereit('ueber');
  const seiten = Object.values(FENSTER).map((f) => f.seite);
  for (const datei of seiten) {
    const html = readFileSync(join(SRC, datei), 'utf8');
    const befund = await page.evaluate((text) => {
      const doc = new DOMParser().parseFromString(text, 'text/html');
      const kopf = [...doc.head.children].map((e) => {
        const a = Object.fromEntries([...e.attributes].map((x) => [x.name, x.value]));
        return { tag: e.tagName.toLowerCase(), a, text: e.textContent };
      });
      const alle = [...doc.querySelectorAll('*')];
      const verboten = [];
      for (const e of alle) {
        for (const { name, value } of e.attributes) {
          if (name === 'style' || name.startsWith('on')) verboten.push(`${e.tagName} ${name}`);
          if (/^\s*javascript:/i.test(value)) verboten.push(`${e.tagName} ${name}=javascript:`);
        }
        if (e.tagName === 'STYLE') verboten.push('style element');
        if (e.tagName === 'SCRIPT' && (!e.getAttribute('src') || e.textContent.trim())) verboten.push('inline script');
      }
      if (doc.doctype?.name !== 'html') verboten.push('no doctype');
      // Text of the markup's own: only the product name, the language names and the maker's lines.
      const eigeneTexte = [];
      const gang = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
      while (gang.nextNode()) {
        const k = gang.currentNode;
        if (!k.data.trim()) continue;
        const e = k.parentElement;
        const erlaubt =
          (e.closest('.schriftzug-name') && k.data === 'kerbo') ||
          (e.closest('select#sprache option') && ['Deutsch', 'Français', 'Italiano', 'English'].includes(k.data)) ||
          e.closest('.hersteller');
        if (!erlaubt) eigeneTexte.push(k.data.trim());
      }
      const schluessel = [];
      for (const e of doc.querySelectorAll('[data-i18n]')) {
        schluessel.push(e.getAttribute('data-i18n'));
        if (e.children.length > 0) verboten.push(`data-i18n on an element with children: ${e.getAttribute('data-i18n')}`);
      }
      for (const e of doc.querySelectorAll('[data-i18n-attr]')) {
        for (const paar of e.getAttribute('data-i18n-attr').split(';')) {
          const [attribut, key] = paar.split(':').map((t) => (t ?? '').trim());
          if (attribut && key) schluessel.push(key);
          else verboten.push(`empty data-i18n-attr pair: ${paar}`);
        }
      }
      const schalter = [...doc.querySelectorAll('[role="switch"]')]
        .filter((e) => e.tagName !== 'BUTTON' || e.getAttribute('type') !== 'button')
        .map((e) => e.outerHTML);
      const knoepfeInFormularen = [...doc.querySelectorAll('form button:not([type])')].map((e) => e.outerHTML);
      return { kopf, verboten, eigeneTexte, schluessel, schalter, knoepfeInFormularen, lang: doc.documentElement.lang };
    }, html);

    const skript = SKRIPT[datei] ?? datei.replace('.html', '');
    assert.deepEqual(
      befund.kopf,
      [
        { tag: 'meta', a: { charset: 'utf-8' }, text: '' },
        { tag: 'title', a: { 'data-i18n': TITEL[datei] }, text: '' },
        { tag: 'link', a: { rel: 'stylesheet', href: 'styles/tokens.css' }, text: '' },
        { tag: 'link', a: { rel: 'stylesheet', href: 'styles/bausteine.css' }, text: '' },
        { tag: 'link', a: { rel: 'stylesheet', href: 'styles/app.css' }, text: '' },
        { tag: 'script', a: { type: 'module', src: `js/${skript}.js` }, text: '' },
        { tag: 'script', a: { type: 'module', src: 'js/marke.js' }, text: '' },
      ],
      datei,
    );
    assert.deepEqual(befund.verboten, [], datei);
    assert.deepEqual(befund.eigeneTexte, [], datei);
    assert.deepEqual(befund.schalter, [], `${datei}: every switch is a button of type "button"`);
    assert.deepEqual(befund.knoepfeInFormularen, [], `${datei}: every button in a form says its type`);
    for (const key of befund.schluessel) {
      for (const [code, tabelle] of Object.entries(tabellen)) {
        assert.ok(Object.hasOwn(tabelle, key), `${datei}: ${key} missing in ${code}`);
      }
    }
  }
});
