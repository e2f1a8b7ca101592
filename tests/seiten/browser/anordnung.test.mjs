// Every window's page in each language, at the window's default and minimum size from the program's window table,
// against the real core with a sample base folder: each control the page shows is within reach, and no title or
// label of the program is cut.
//
// A control (button, field, link, switch, list row) is within reach when its box lies inside the window and inside
// every element around it that cuts off what overflows it. Where a scroll area cuts it off, it counts as within
// reach when the area is at least NUTZBAR px high and as tall as the control (a text area may be taller: the caret
// keeps its line in view), and the area itself is within reach by the same rule. The page as a whole may scroll only at the minimum size, or on the settings page, a long form
// made to scroll: at the default size every other page shows its controls without scrolling. No text of the
// program's text tables (titles, labels, buttons) is cut with an ellipsis; what the user wrote (names, titles,
// contents, paths) may be of any length and may be cut.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { KUERZEL_ANGABEN, bestandSchreiben } from '../bestand.mjs';
import { FENSTER, WURZEL, WirtKern, seitenTest } from '../harness.mjs';

const skip = WirtKern.fehlt();
const SPRACHEN = ['de', 'en', 'fr', 'it'];
// Two list rows and a little more: a scroll area lower than that is a slit in which nothing can be worked on.
const NUTZBAR = 96;
const SEITE_SCROLLT = new Set(['einstellungen']);

// Runs in the page: the faults of its layout as it stands, one text each.
function anordnungPruefen({ seiteDarf, nutzbar, texte }) {
  const fehler = [];
  const beschreiben = (e) => {
    const text = (e.getAttribute('aria-label') || e.textContent || e.value || '').trim().replace(/\s+/g, ' ').slice(0, 40);
    return `${e.tagName.toLowerCase()}${e.id ? `#${e.id}` : ''}${typeof e.className === 'string' && e.className.trim() ? `.${e.className.trim().split(/\s+/).join('.')}` : ''} «${text}»`;
  };
  const html = document.documentElement;
  const seiteKann = seiteDarf && ![html, document.body].some((e) => /hidden|clip/.test(getComputedStyle(e).overflowY));
  const rund = (z) => Math.round(z);
  // The part of each element around the control that shows it, from the inside out, up to the window.
  const grundDafuer = (steuer, anfang) => {
    const textbereich = steuer.tagName === 'TEXTAREA';
    let ziel = anfang;
    for (let a = steuer.parentElement; ; a = a.parentElement) {
      const fenster = a === null || a === html;
      let kasten;
      let scrollt;
      if (fenster) {
        kasten = { l: 0, t: 0, r: html.clientWidth, b: html.clientHeight };
        scrollt = seiteKann;
      } else {
        const stil = getComputedStyle(a);
        if (stil.overflowX === 'visible' && stil.overflowY === 'visible') continue;
        const r = a.getBoundingClientRect();
        const l = r.left + a.clientLeft;
        const t = r.top + a.clientTop;
        kasten = { l, t, r: l + a.clientWidth, b: t + a.clientHeight };
        scrollt = /auto|scroll/.test(stil.overflowY);
      }
      const wer = fenster ? 'the window' : beschreiben(a);
      if (ziel.l < kasten.l - 1 || ziel.r > kasten.r + 1) {
        return `cut at the side by ${wer} (${rund(ziel.l)}–${rund(ziel.r)} px in ${rund(kasten.l)}–${rund(kasten.r)})`;
      }
      if (ziel.t < kasten.t - 1 || ziel.b > kasten.b + 1) {
        const hoehe = kasten.b - kasten.t;
        if (!scrollt) return `cut by ${wer} (${rund(ziel.t)}–${rund(ziel.b)} px in ${rund(kasten.t)}–${rund(kasten.b)})`;
        if (hoehe < nutzbar || (ziel.b - ziel.t > hoehe + 1 && !(textbereich && ziel === anfang))) return `only in the scroll area ${wer}, ${rund(hoehe)} px high`;
        ziel = kasten;
      }
      if (fenster) return null;
    }
  };
  const STEUER = 'button, input:not([type="hidden"]), select, textarea, a[href], [role="switch"], [role="option"], [tabindex]:not([tabindex="-1"])';
  for (const e of document.querySelectorAll(STEUER)) {
    const r = e.getBoundingClientRect();
    if (e.getClientRects().length === 0 || r.width < 2 || r.height < 2 || getComputedStyle(e).visibility === 'hidden') continue;
    const grund = grundDafuer(e, { l: r.left, t: r.top, r: r.right, b: r.bottom });
    if (grund) fehler.push(`${beschreiben(e)}: ${grund}`);
  }
  for (const e of document.body.querySelectorAll('*')) {
    if (e.getClientRects().length === 0 || getComputedStyle(e).textOverflow !== 'ellipsis' || e.scrollWidth <= e.clientWidth) continue;
    if (!texte.includes(e.textContent.trim())) continue;
    fehler.push(`${beschreiben(e)}: text cut (${e.clientWidth} of ${e.scrollWidth} px)`);
  }
  return fehler;
}

async function oeffnen(s, label) {
  if (label !== 'eingabe') return s.zeigen(label);
  // The fill-in window opens the way a typed abbreviation opens it.
  await s.kern.meta('ausloesen', { kuerzel: KUERZEL_ANGABEN });
  await s.abwarten(() => s.sichtbar('eingabe'));
  return s.seite('eingabe');
}

// The page at both sizes of its window; the faults found, each with where.
async function beideGroessen(s, texte, label, wie = label) {
  const page = s.seite(label);
  const { plan } = s.fenster.get(label);
  const fehler = [];
  for (const [groesse, breite, hoehe] of [
    ['default', plan.breite, plan.hoehe],
    ['minimum', plan.min_breite, plan.min_hoehe],
  ]) {
    await page.setViewportSize({ width: breite, height: hoehe });
    await s.bereit(label);
    await page.evaluate(() => document.fonts.ready);
    const seiteDarf = groesse === 'minimum' || SEITE_SCROLLT.has(label);
    const liste = await page.evaluate(anordnungPruefen, { seiteDarf, nutzbar: NUTZBAR, texte });
    fehler.push(...liste.map((f) => `${wie} ${groesse} ${breite}×${hoehe}: ${f}`));
  }
  await page.setViewportSize({ width: plan.breite, height: plan.hoehe });
  return fehler;
}

for (const sprache of SPRACHEN) {
  seitenTest(
    `${sprache}: every page at its window's default and minimum size shows its controls within reach and cuts no label`,
    { skip, uhr: false, sprache, kern: () => new WirtKern({ umgebung: { LANGUAGE: sprache } }) },
    async (s) => {
      const texte = Object.values(JSON.parse(readFileSync(join(WURZEL, 'src', 'i18n', `${sprache}.json`), 'utf8')));
      bestandSchreiben(s.kern.info.basis);
      await s.kern.meta('neu_laden');
      const fehler = [];
      for (const label of Object.keys(FENSTER)) {
        await oeffnen(s, label);
        await s.bereit(label);
        fehler.push(...(await beideGroessen(s, texte, label)));
      }
      // The main window at work: the editor on a snippet with macros (palette, preview) and a macro error message
      // standing in the editor.
      const page = s.seite('haupt');
      await page.locator('#gruppen [data-gruppe="Briefe"]').click();
      await page.locator('#bausteine [data-id="Briefe/termin.md"]').click();
      await s.bereit('haupt');
      await s.ereignis('ausloesung-hinweis', { art: 'makrofehler', titel: 'Gruss', makro: '{date:+1q}', grund: 'unbekannte Einheit' });
      await s.bereit('haupt');
      assert.equal(await page.locator('#editor-meldungen .hinweis-warn').count(), 1);
      fehler.push(...(await beideGroessen(s, texte, 'haupt', 'haupt with the editor')));
      assert.deepEqual(fehler, []);
    },
  );
}
