// Benchmark of the main window with 10,000 snippets in 50 groups, against the page test host: the lists redrawn
// after bausteine-geaendert, a filter keystroke, an editor keystroke in a 10 KB snippet (macro layer included),
// and the preview round trip. Each figure stands beside its floor, measured in the same run: the bare list
// command, a keystroke into a field without handlers, the cheapest command through the same bridge.
//
//   node tests/seiten/messen-haupt.mjs [RUNS]      (needs the built host, see harness.mjs)
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Sitzung, WirtKern, browserStarten } from './harness.mjs';
import { serverStarten } from './server.mjs';

const LAEUFE = Number(process.argv[2] ?? 30);

// Before the bridge: when an event reached the page and when a key went down, on the page's own clock.
const MESSUNG = `(() => {
  const m = (globalThis.__m = { ereignis: 0, taste: 0, antwort: 0, gezeichnet: null });
  const transport = globalThis.__kerboTransport;
  globalThis.__kerboTransport = (n) =>
    Promise.resolve(transport(n)).finally(() => {
      if (n.name !== 'bausteine_liste') return;
      m.antwort = performance.now();
      // The page handles the answer in the microtasks after it; this task runs once they are done.
      setTimeout(() => m.gezeichnet?.(), 0);
    });
  globalThis.addEventListener('kerbo-ereignis', () => (m.ereignis = performance.now()), true);
  globalThis.addEventListener('keydown', () => (m.taste = performance.now()), true);
})();`;

function kennzahlen(werte) {
  const s = [...werte].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { median: q(0.5), p90: q(0.9) };
}
const zeile = (name, werte) => {
  const k = kennzahlen(werte);
  return `${name.padEnd(58)} median ${k.median.toFixed(2).padStart(7)} ms   p90 ${k.p90.toFixed(2).padStart(7)} ms`;
};

function bestandSchreiben(basis) {
  const woerter = ['Gruss', 'Termin', 'Adresse', 'Rechnung', 'Absage', 'Danke', 'Frage', 'Antwort', 'Angebot', 'Notiz'];
  for (let g = 0; g < 50; g++) {
    const gruppe = `Gruppe ${String(g).padStart(2, '0')}`;
    mkdirSync(join(basis, gruppe), { recursive: true });
    for (let i = 0; i < 200; i++) {
      const n = g * 200 + i;
      const titel = `${woerter[n % 10]} ${n}`;
      const inhalt = `Guten Tag {input:Name}\n\n${woerter[(n * 7) % 10]} Nummer ${n}: ${'Text '.repeat(20 + (n % 40))}{enter}{date:dd.MM.yyyy}`;
      writeFileSync(join(basis, gruppe, `b${n}.md`), `---\ntitle: ${titel}\nshortcut: k${n}.\n---\n${inhalt}\n`);
    }
  }
  let gross = 'Ein langer Baustein mit Makros.\n';
  while (gross.length < 10240) gross += `Zeile ${gross.length}: Hallo {input:Name}, heute ist {date:EEEE, dd.MM.yyyy}{enter}{tab}{{x}} {snippet:k1}\n`;
  writeFileSync(join(basis, 'Gruppe 00', 'gross.md'), `---\ntitle: Gross\nshortcut: gross\n---\n${gross}\n`);
}

const browser = await browserStarten();
const server = await serverStarten();
const kern = new WirtKern({ umgebung: { LANGUAGE: 'de' } });
const s = await Sitzung.oeffnen(browser, server, { kern, uhr: false, messen: MESSUNG });
try {
  bestandSchreiben(kern.info.basis);
  await kern.meta('neu_laden');
  const page = await s.zeigen('haupt');
  await s.bereit('haupt');
  const anzahl = await page.evaluate(() => document.querySelectorAll('#gruppen .zeile-gruppe').length);
  console.log(`main window, ${LAEUFE} runs each, ${anzahl} groups, 10,001 snippets, core: page test host`);

  // The list after bausteine-geaendert: from the event reaching the page until the answer is handled (the task
  // after it) and the page laid out. Every other run a title of the shown group changed on disk, so rows are
  // drawn anew; in the others nothing changed and the rows stay.
  const neuGezeichnet = { geaendert: [], gleich: [] };
  const listenBefehl = [];
  for (let i = 0; i < LAEUFE * 2; i++) {
    await page.evaluate(() => {
      globalThis.__fertig = new Promise((fertig) => {
        globalThis.__m.gezeichnet = () => {
          globalThis.__m.gezeichnet = null;
          void document.body.offsetHeight;
          const jetzt = performance.now();
          fertig([jetzt - globalThis.__m.ereignis, jetzt - globalThis.__m.antwort]);
        };
      });
    });
    const geaendert = i % 2 === 0;
    if (geaendert) {
      writeFileSync(join(kern.info.basis, 'Gruppe 00', 'b1.md'), `---\ntitle: Titel ${i}\nshortcut: k1.\n---\nText ${i}\n`);
      await kern.meta('neu_laden');
    } else {
      await s.ereignis('bausteine-geaendert');
    }
    (geaendert ? neuGezeichnet.geaendert : neuGezeichnet.gleich).push(await page.evaluate(() => globalThis.__fertig));
    await s.bereit('haupt');
    if (geaendert) {
      assert.equal(await page.locator('[data-id="Gruppe 00/b1.md"] .zeile-titel').textContent(), `Titel ${i}`);
      continue;
    }
    listenBefehl.push(
      await page.evaluate(async () => {
        const { invoke } = await import('./js/api.js');
        const t = performance.now();
        await invoke('bausteine_liste');
        return performance.now() - t;
      }),
    );
  }
  for (const [art, werte] of [
    ['a title changed', neuGezeichnet.geaendert],
    ['nothing changed', neuGezeichnet.gleich],
  ]) {
    console.log(zeile(`bausteine-geaendert, ${art} → lists redrawn (≤ 100 ms)`, werte.map((w) => w[0])));
    console.log(zeile('  of which on the page: answer → lists drawn', werte.map((w) => w[1])));
  }
  console.log(zeile('  floor: bausteine_liste round trip alone', listenBefehl));

  // A filter keystroke: from the key going down until its input is handled and the page laid out.
  await page.evaluate(() => {
    const probe = document.createElement('input');
    probe.id = 'probe';
    document.body.append(probe);
    globalThis.__nachEingabe = [];
    document.addEventListener('input', () => {
      void document.body.offsetHeight;
      globalThis.__nachEingabe.push(performance.now() - globalThis.__m.taste);
    });
  });
  const tippen = async (ziel, texte) => {
    await page.evaluate(() => (globalThis.__nachEingabe = []));
    await page.locator(ziel).focus();
    for (const t of texte) {
      if (t === '⌫') await page.keyboard.press('Backspace');
      else await page.keyboard.type(t);
    }
    return page.evaluate(() => globalThis.__nachEingabe);
  };
  const filterTasten = [];
  for (let i = 0; i < LAEUFE / 5; i++) filterTasten.push(...(await tippen('#filter', ['e', 'r', 'n', '⌫', '⌫', '⌫'])));
  const seltene = [];
  for (let i = 0; i < LAEUFE / 5; i++) seltene.push(...(await tippen('#filter', ['9', '9', '9', '7', '⌫', '⌫', '⌫', '⌫'])));
  const leer = [];
  for (let i = 0; i < LAEUFE / 5; i++) leer.push(...(await tippen('#probe', ['e', 'r', 'n', '⌫', '⌫', '⌫'])));
  console.log(zeile('filter keystroke, common letters → lists laid out (≤ 16 ms)', filterTasten));
  console.log(zeile('filter keystroke, rare digits → lists laid out (≤ 16 ms)', seltene));
  console.log(zeile('  floor: keystroke into a field without handlers', leer));

  // The preview pair for the 10 KB snippet and for a short one, against the cheapest command.
  await page.locator('#gruppen [data-gruppe="Gruppe 00"]').click();
  await page.locator('[data-id="Gruppe 00/gross.md"]').click();
  await s.bereit('haupt');
  const rundreise = await page.evaluate(async (n) => {
    const { invoke } = await import('./js/api.js');
    const zeit = async (f) => {
      const t = performance.now();
      await f();
      return performance.now() - t;
    };
    const eingabe = (inhalt) => ({ id: null, gruppe: 'G', titel: 'T', kuerzel: 'k', aktiv: true, schreibung: 'sensitive', ausloesung: 'immediate', inhalt });
    const gross = document.getElementById('inhalt').value;
    const kurz = 'Guten Tag {input:Name}{enter}{date:dd.MM.yyyy}';
    const r = { paarKurz: [], paarGross: [], vorschau: [], datei: [], boden: [] };
    for (let i = 0; i < n; i++) {
      r.paarKurz.push(await zeit(() => Promise.all([invoke('vorschau', { inhalt: kurz, kuerzel: 'k' }), invoke('datei_text', { eingabe: eingabe(kurz) })])));
      r.paarGross.push(await zeit(() => Promise.all([invoke('vorschau', { inhalt: gross, kuerzel: 'k' }), invoke('datei_text', { eingabe: eingabe(gross) })])));
      r.vorschau.push(await zeit(() => invoke('vorschau', { inhalt: kurz, kuerzel: 'k' })));
      r.datei.push(await zeit(() => invoke('datei_text', { eingabe: eingabe(kurz) })));
      r.boden.push(await zeit(() => invoke('sprache_wirksam')));
    }
    return r;
  }, LAEUFE);
  console.log(zeile('vorschau + datei_text side by side, short snippet (≤ 2 ms)', rundreise.paarKurz));
  console.log(zeile('vorschau + datei_text side by side, 10 KB snippet', rundreise.paarGross));
  console.log(zeile('vorschau alone, short snippet', rundreise.vorschau));
  console.log(zeile('datei_text alone, short snippet', rundreise.datei));
  console.log(zeile('  floor: sprache_wirksam round trip', rundreise.boden));

  // An editor keystroke in the 10 KB snippet: until the record, the layer and the layout are done.
  const ende = await page.evaluate(() => {
    const f = document.getElementById('inhalt');
    f.setSelectionRange(5000, 5000);
    const probe = document.createElement('textarea');
    probe.id = 'probe-feld';
    probe.value = f.value;
    document.body.append(probe);
    return f.value.length;
  });
  const editorTasten = [];
  const feldTasten = [];
  for (let i = 0; i < LAEUFE / 5; i++) {
    editorTasten.push(...(await tippen('#inhalt', ['a', 'b', 'c', '⌫', '⌫', '⌫'])));
    feldTasten.push(...(await tippen('#probe-feld', ['a', 'b', 'c', '⌫', '⌫', '⌫'])));
  }
  console.log(zeile(`editor keystroke, ${ende} characters → layer updated (≤ 8 ms)`, editorTasten));
  console.log(zeile('  floor: keystroke into a text area without handlers', feldTasten));
  const schicht = await page.evaluate(() => document.querySelectorAll('#inhalt-schicht span').length);
  console.log(`(the layer of the 10 KB snippet holds ${schicht} marks)`);
  const fehler = s.offeneFehler();
  if (fehler.length > 0) {
    console.error(fehler.join('\n'));
    process.exitCode = 1;
  }
} finally {
  await s.beenden();
  await browser.close();
  await server.schliessen();
}
