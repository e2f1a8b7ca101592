// Benchmark of the two insertion pages against the page test host, each beside its floor in the same run:
// - search: from the search request that a keystroke sends after the delay to the painted list, with 10,000
//   snippets in the base folder; the floor is a command that does no work, answered and painted the same way;
// - fill-in: from a typed abbreviation with fill-in fields (the engine's request) to the form shown and its first
//   field focused and painted, with the fill-in window existing; the floor is an event from the core to the same
//   page and the frame after it.
//
//   node tests/seiten/messen-fluesse.mjs [RUNS]      (needs the built host, see harness.mjs)
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Sitzung, WirtKern, browserStarten, warteBis } from './harness.mjs';
import { serverStarten } from './server.mjs';

const LAEUFE = Number(process.argv[2] ?? 40);
const BAUSTEINE = 10000;

// In the page before the bridge: the moment each search request leaves and the frame after each redraw of the
// list is painted.
const MESSUNG = `(() => {
  const m = (globalThis.__messung = { gesendet: [], beantwortet: [], bilder: [] });
  const transport = globalThis.__kerboTransport;
  if (typeof transport === 'function') {
    globalThis.__kerboTransport = (n) => {
      if (!n || n.name !== 'suchen') return transport(n);
      m.gesendet.push(performance.now());
      return Promise.resolve(transport(n)).finally(() => m.beantwortet.push(performance.now()));
    };
  }
  // One entry per redraw of the list: when its rows were in the document and when the frame after was painted.
  const malen = () => {
    const bild = { gezeichnet: performance.now(), gemalt: null };
    m.bilder.push(bild);
    requestAnimationFrame(() => setTimeout(() => (bild.gemalt = performance.now()), 0));
  };
  document.addEventListener('DOMContentLoaded', () => {
    const liste = document.getElementById('treffer');
    if (liste) new MutationObserver(malen).observe(liste, { childList: true });
  });
})();`;

function kennzahlen(werte) {
  const s = [...werte].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { median: q(0.5), p90: q(0.9), min: s[0], max: s.at(-1) };
}
const zeile = (name, werte) => {
  const k = kennzahlen(werte);
  const ms = (x) => `${x.toFixed(1)} ms`;
  return `${name.padEnd(46)} median ${ms(k.median)}  p90 ${ms(k.p90)}  min ${ms(k.min)}  max ${ms(k.max)}`;
};

const WOERTER = ['Angebot', 'Kunde', 'Termin', 'Rechnung', 'Gruss', 'Adresse', 'Anfrage', 'Bestätigung', 'Absage', 'Dank'];

function bestandAnlegen(basis) {
  for (let g = 0; g < 20; g++) {
    const ordner = join(basis, `Gruppe ${g}`);
    mkdirSync(ordner, { recursive: true });
    for (let i = 0; i < BAUSTEINE / 20; i++) {
      const n = g * (BAUSTEINE / 20) + i;
      const titel = `${WOERTER[n % 10]} ${WOERTER[(n * 7) % 10]} ${n}`;
      const inhalt = `Guten Tag\n\n${WOERTER[(n * 3) % 10]} zu Vorgang ${n}: ${'Text '.repeat(n % 40)}\nFreundliche Grüsse`;
      writeFileSync(join(ordner, `b${n}.md`), `---\ntitle: ${titel}\nshortcut: ;k${n}\n---\n${inhalt}`);
    }
  }
}

async function suche(browser, server) {
  const kern = new WirtKern({ umgebung: { LANGUAGE: 'de' } });
  const s = await Sitzung.oeffnen(browser, server, { kern, uhr: false, messen: MESSUNG });
  try {
    bestandAnlegen(kern.info.basis);
    await kern.meta('neu_laden');
    const page = await s.zeigen('suche');
    await s.bereit('suche');
    // The newest request, its answer, and the first redraw after that answer once it is painted.
    const messung = () =>
      page.evaluate(() => {
        const m = globalThis.__messung;
        const gesendet = m.gesendet.at(-1);
        const beantwortet = m.beantwortet.at(-1);
        const bild = m.bilder.find((b) => b.gezeichnet >= beantwortet && b.gemalt !== null);
        return { anzahl: m.gesendet.length, gesendet, beantwortet, bild: bild ?? null, offen: m.beantwortet.length < m.gesendet.length };
      });
    const zeiten = [];
    const boden = [];
    const teile = { antwort: [], zeichnen: [], malen: [] };
    const texte = ['a', 'an', 'ang', 'ange', 'angeb', 'k', 'ku', 'kun', 'kund', 'kunde', 't', 'te', 'ter', 'term', 'grus'];
    for (let i = 0; i < LAEUFE; i++) {
      const text = texte[i % texte.length];
      const vorher = (await messung()).anzahl;
      await page.fill('#suchfeld', text);
      let m;
      await warteBis(async () => {
        m = await messung();
        return m.anzahl > vorher && !m.offen && m.bild !== null;
      });
      const { gesendet, beantwortet } = m;
      const { gezeichnet, gemalt } = m.bild;
      zeiten.push(gemalt - gesendet);
      teile.antwort.push(beantwortet - gesendet);
      teile.zeichnen.push(gezeichnet - beantwortet);
      teile.malen.push(gemalt - gezeichnet);
      boden.push(
        await page.evaluate(async () => {
          const { invoke } = await import('./js/api.js');
          const anfang = performance.now();
          await invoke('sprache_wirksam');
          document.getElementById('suche-status').textContent = String(anfang);
          await new Promise((fertig) => requestAnimationFrame(() => setTimeout(fertig, 0)));
          return performance.now() - anfang;
        }),
      );
    }
    const anzahl = await page.locator('.treffer').count();
    console.log(`search at ${BAUSTEINE} snippets, ${LAEUFE} keystrokes (the last list: ${anzahl} rows)`);
    console.log(zeile('floor: empty command answered and painted', boden));
    console.log(zeile('request after the delay → list painted', zeiten));
    console.log(zeile('  of it: answered through the bridge', teile.antwort));
    console.log(zeile('  of it: answer → rows in the document', teile.zeichnen));
    console.log(zeile('  of it: rows → frame painted', teile.malen));
  } finally {
    await s.beenden();
  }
}

async function eingabe(browser, server) {
  const kern = new WirtKern({ umgebung: { LANGUAGE: 'de' } });
  const s = await Sitzung.oeffnen(browser, server, { kern, uhr: false });
  try {
    const ordner = join(kern.info.basis, 'Briefe');
    mkdirSync(ordner, { recursive: true });
    writeFileSync(join(ordner, 'brief.md'), '---\ntitle: Brief\nshortcut: ;br\n---\nHallo {input:Name}, {choice:Gruss:Servus|Adieu}{optional:PS} PS{/optional}\n{multiline:Notiz}');
    await kern.meta('neu_laden');
    const page = await s.zeigen('eingabe');
    await s.bereit('eingabe');
    await page.evaluate(async () => {
      globalThis.__fokus = [];
      globalThis.__ereignis = [];
      // Wall-clock time, the one clock this process and the page share.
      const jetzt = () => Date.now();
      const malen = (liste) => requestAnimationFrame(() => setTimeout(() => liste.push(jetzt()), 0));
      document.addEventListener('focusin', (e) => {
        if (e.target.id === 'feld-0') malen(globalThis.__fokus);
      });
      await globalThis.kerboBruecke.listen('messung', () => malen(globalThis.__ereignis));
    });
    const zeiten = [];
    const boden = [];
    for (let i = 0; i < LAEUFE; i++) {
      await page.evaluate(() => document.activeElement?.blur());
      let anfang = Date.now();
      await kern.meta('ausloesen', { kuerzel: ';br' });
      await warteBis(() => page.evaluate((n) => globalThis.__fokus.length > n, i));
      zeiten.push((await page.evaluate(() => globalThis.__fokus.at(-1))) - anfang);
      await page.keyboard.press('Escape');
      await s.abwarten(() => !s.sichtbar('eingabe'));
      await s.bereit('eingabe');

      anfang = Date.now();
      await kern.meta('ereignis', { name: 'messung', nutzlast: 'null' });
      await warteBis(() => page.evaluate((n) => globalThis.__ereignis.length > n, i));
      boden.push((await page.evaluate(() => globalThis.__ereignis.at(-1))) - anfang);
    }
    console.log(`fill-in with the window existing, ${LAEUFE} requests`);
    console.log(zeile('floor: an event from the core, painted', boden));
    console.log(zeile('request → form shown, first field focused', zeiten));
  } finally {
    await s.beenden();
  }
}

if (WirtKern.fehlt()) {
  console.error('the page test host is not built');
  process.exit(1);
}
const browser = await browserStarten();
const server = await serverStarten();
try {
  await suche(browser, server);
  await eingabe(browser, server);
} finally {
  await browser.close();
  await server.schliessen();
}
