// Screenshots of every page in light and dark, in each language, at the window's default and minimum size, to
// look at as a user would. Nothing compares them; they land in build/seitenbilder/.
//
//   node tests/seiten/bilder.mjs [PAGE …]      (pages by window label; all when none is named)
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { KUERZEL_ANGABEN, bestandSchreiben } from './bestand.mjs';
import { FENSTER, Sitzung, SkriptKern, WURZEL, WirtKern, browserStarten } from './harness.mjs';
import { serverStarten } from './server.mjs';

const ZIEL = join(WURZEL, 'build', 'seitenbilder');
const labels = process.argv.length > 2 ? process.argv.slice(2) : Object.keys(FENSTER);
mkdirSync(ZIEL, { recursive: true });

async function vorbereiten(kern) {
  if (!(kern instanceof WirtKern)) return;
  bestandSchreiben(kern.info.basis);
  await kern.meta('neu_laden');
}
async function oeffnen(s, label) {
  if (label === 'eingabe' && s.kern instanceof WirtKern) {
    await s.kern.meta('ausloesen', { kuerzel: KUERZEL_ANGABEN });
    await s.abwarten(() => s.sichtbar('eingabe'));
    return s.seite('eingabe');
  }
  return s.zeigen(label);
}

const browser = await browserStarten();
const server = await serverStarten();
const fehler = [];
try {
  for (const sprache of ['de', 'fr', 'it', 'en']) {
    for (const farbschema of ['light', 'dark']) {
      // The core chooses its language from the system's languages, and the pages follow the core.
      const kern = WirtKern.fehlt() ? new SkriptKern({ sprache_wirksam: () => sprache }) : new WirtKern({ umgebung: { LANGUAGE: sprache } });
      const s = await Sitzung.oeffnen(browser, server, { kern, uhr: false, farbschema, sprache });
      try {
        await vorbereiten(kern);
        for (const label of labels) {
          const page = await oeffnen(s, label);
          await s.bereit(label);
          await page.evaluate(() => document.fonts.ready);
          const z = FENSTER[label];
          for (const [groesse, breite, hoehe] of [
            ['gross', z.breite, z.hoehe],
            ['klein', z.minBreite, z.minHoehe],
          ]) {
            await page.setViewportSize({ width: breite, height: hoehe });
            const datei = join(ZIEL, `${label}-${sprache}-${farbschema === 'light' ? 'hell' : 'dunkel'}-${groesse}.png`);
            await page.screenshot({ path: datei });
          }
        }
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
console.log(`${labels.length * 16} screenshots in ${ZIEL}`);
if (fehler.length > 0) {
  console.error(fehler.join('\n'));
  process.exitCode = 1;
}
