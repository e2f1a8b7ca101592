// Screenshots of every page in light and dark, in each language, at the window's default and minimum size, to
// look at as a user would. Nothing compares them; they land in build/seitenbilder/.
//
//   node tests/seiten/bilder.mjs [PAGE …]      (pages by window label; all when none is named)
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { FENSTER, Sitzung, SkriptKern, WURZEL, WirtKern, browserStarten } from './harness.mjs';
import { serverStarten } from './server.mjs';

const ZIEL = join(WURZEL, 'build', 'seitenbilder');
const labels = process.argv.length > 2 ? process.argv.slice(2) : Object.keys(FENSTER);
mkdirSync(ZIEL, { recursive: true });

// What the pages show in their pictures when the real core runs them: a few snippets to find, and a form that
// waits for its values (the fill-in window opens the way a typed abbreviation opens it).
const BEISPIELE = [
  ['Allgemein', 'gruss.md', 'Gruss', ';mfg', 'Freundliche Grüsse\nAnna Muster'],
  ['Allgemein', 'adresse.md', 'Adresse', ';adr', 'Musterweg 4\n8000 Zürich'],
  ['Briefe', 'termin.md', 'Terminbestätigung', ';ter', 'Guten Tag {input:Name}\n\n{multiline:Text}\n{choice:Gruss:Freundliche Grüsse|Herzliche Grüsse}{optional:Anhang}\nAnhang: Offerte{/optional}'],
  ['Support', 'danke.md', 'Danke für die Meldung', null, 'Danke für deine Meldung, wir schauen sie uns so bald wie möglich genau an und melden uns dann wieder bei dir.'],
];
async function vorbereiten(kern) {
  if (!(kern instanceof WirtKern)) return;
  for (const [gruppe, datei, titel, kuerzel, inhalt] of BEISPIELE) {
    mkdirSync(join(kern.info.basis, gruppe), { recursive: true });
    const kopf = ['---', `title: ${titel}`, ...(kuerzel ? [`shortcut: ${kuerzel}`] : []), '---'].join('\n');
    writeFileSync(join(kern.info.basis, gruppe, datei), `${kopf}\n${inhalt}`);
  }
  await kern.meta('neu_laden');
}
async function oeffnen(s, label) {
  if (label === 'eingabe' && s.kern instanceof WirtKern) {
    await s.kern.meta('ausloesen', { kuerzel: ';ter' });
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
