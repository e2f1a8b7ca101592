// Screenshots of the main window at work, to look at as a user would: groups and snippets from the real core, the
// editor open on a snippet with macros (palette, marked content, preview, file card), a conflict hint and a
// message, in light and dark, in each language, at the window's default and minimum size. Nothing compares them;
// they land in build/seitenbilder/.
//
//   node tests/seiten/bilder-haupt.mjs      (needs the built host, see harness.mjs)
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { bestandSchreiben } from './bestand.mjs';
import { FENSTER, Sitzung, WURZEL, WirtKern, browserStarten } from './harness.mjs';
import { serverStarten } from './server.mjs';

const ZIEL = join(WURZEL, 'build', 'seitenbilder');
mkdirSync(ZIEL, { recursive: true });

if (WirtKern.fehlt()) {
  console.error('the page test host is not built');
  process.exit(1);
}
const browser = await browserStarten();
const server = await serverStarten();
const fehler = [];
let anzahl = 0;
try {
  for (const sprache of ['de', 'fr', 'it', 'en']) {
    for (const farbschema of ['light', 'dark']) {
      const kern = new WirtKern({ umgebung: { LANGUAGE: sprache } });
      const s = await Sitzung.oeffnen(browser, server, { kern, uhr: false, farbschema, sprache });
      try {
        bestandSchreiben(kern.info.basis);
        await kern.meta('neu_laden');
        const page = await s.zeigen('haupt');
        await s.bereit('haupt');
        await page.evaluate(() => document.fonts.ready);
        const z = FENSTER.haupt;
        const schiessen = async (was) => {
          for (const [groesse, breite, hoehe] of [
            ['gross', z.breite, z.hoehe],
            ['klein', z.minBreite, Math.max(z.minHoehe, 640)],
          ]) {
            await page.setViewportSize({ width: breite, height: hoehe });
            await s.bereit('haupt');
            const bild = `haupt-${was}-${sprache}-${farbschema === 'light' ? 'hell' : 'dunkel'}-${groesse}.png`;
            await page.screenshot({ path: join(ZIEL, bild) });
            anzahl++;
          }
        };
        // The list: the first group with a long title, an inactive snippet and two abbreviations in conflict.
        await schiessen('liste');
        // The editor on a snippet with macros, a reference to a missing snippet, the preview and the file card.
        await page.locator('#gruppen [data-gruppe="Briefe"]').click();
        await page.locator('#bausteine [data-id="Briefe/termin.md"]').click();
        await s.bereit('haupt');
        await page.waitForFunction(() => document.querySelector('#vorschau')?.childElementCount > 0);
        await s.ereignis('ausloesung-hinweis', { art: 'makrofehler', titel: 'Gruss', makro: '{date:+1q}', grund: 'unbekannte Einheit' });
        await s.bereit('haupt');
        await schiessen('editor');
        fehler.push(...s.offeneFehler());
      } finally {
        await s.beenden();
      }
    }
  }
} finally {
  await browser.close();
  await server.schliessen();
}
console.log(`${anzahl} screenshots in ${ZIEL}`);
if (fehler.length > 0) {
  console.error(fehler.join('\n'));
  process.exitCode = 1;
}
