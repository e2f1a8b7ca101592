// Benchmark: how long a page takes to start in the harness against the page test host, from the start of the
// navigation until its tables are fetched, its texts applied, its first commands answered and the frame after
// that painted. The floor is the first paint of a page with the same head and no scripts, in the same run.
//
//   node tests/seiten/messen.mjs [RUNS]      (needs the built host, see harness.mjs)
import { FENSTER, Sitzung, SkriptKern, WirtKern, browserStarten } from './harness.mjs';
import { serverStarten } from './server.mjs';

const LAEUFE = Number(process.argv[2] ?? 15);

// Runs in the page before the bridge: notes when each answer of the core arrived, when the texts were applied
// (the text module sets the document's language), and when the frame after that was painted.
const MESSUNG = `(() => {
  const m = (globalThis.__messung = { antworten: [], texte: null, gemalt: null });
  const transport = globalThis.__kerboTransport;
  if (typeof transport === 'function') {
    globalThis.__kerboTransport = (n) => Promise.resolve(transport(n)).finally(() => m.antworten.push(performance.now()));
  }
  new MutationObserver((liste) => {
    if (m.texte !== null || !liste.some((a) => a.target === document.documentElement)) return;
    m.texte = performance.now();
    requestAnimationFrame(() => setTimeout(() => (m.gemalt = performance.now()), 0));
  }).observe(document, { attributes: true, attributeFilter: ['lang'], subtree: true });
})();`;

const BODEN = `<!doctype html><html lang="de"><head><meta charset="utf-8"><title>x</title>
<link rel="stylesheet" href="styles/tokens.css"><link rel="stylesheet" href="styles/bausteine.css">
<link rel="stylesheet" href="styles/app.css"></head><body class="app-seite"><h1>kerbo</h1></body></html>`;

function kennzahlen(werte) {
  const s = [...werte].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { median: q(0.5), p90: q(0.9), min: s[0], max: s.at(-1) };
}
const ms = (x) => `${x.toFixed(1)} ms`;

async function eineSeite(browser, server, label) {
  const kern = WirtKern.fehlt() ? new SkriptKern() : new WirtKern({ umgebung: { LANGUAGE: 'de' } });
  const s = await Sitzung.oeffnen(browser, server, { kern, uhr: false, messen: MESSUNG });
  try {
    await s.zeigen(label);
    await s.bereit(label);
    const page = s.seite(label);
    await page.waitForFunction(() => globalThis.__messung.gemalt !== null, null, { polling: 5 });
    return await page.evaluate(() => {
      const m = globalThis.__messung;
      const paint = performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? 0;
      const skripte = performance
        .getEntriesByType('resource')
        .filter((r) => r.initiatorType === 'script' || r.name.endsWith('.js'))
        .reduce((spaetestens, r) => Math.max(spaetestens, r.responseEnd), 0);
      // The first commands are those answered up to the texts and the commands the start issued right after.
      const start = Math.max(m.gemalt, paint, ...m.antworten.slice(0, 3));
      return { start, skripte, sprache: m.antworten[0] ?? 0, texte: m.texte, gemalt: m.gemalt, paint };
    });
  } finally {
    await s.beenden();
  }
}

async function boden(browser, server) {
  const kontext = await browser.newContext({ baseURL: server.adresse });
  try {
    await kontext.route(/\/boden\.html$/, (route) => route.fulfill({ status: 200, contentType: 'text/html', body: BODEN }));
    const page = await kontext.newPage();
    await page.goto('boden.html');
    await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0, null, {
      polling: 5,
    });
    return await page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0].startTime);
  } finally {
    await kontext.close();
  }
}

const browser = await browserStarten();
const server = await serverStarten();
try {
  console.log(`page start, ${LAEUFE} runs each, core: ${WirtKern.fehlt() ? 'scripted' : 'page test host'}`);
  await eineSeite(browser, server, 'ueber');
  const b = [];
  for (let i = 0; i < LAEUFE; i++) b.push(await boden(browser, server));
  const k = kennzahlen(b);
  console.log(`floor (same head, no script, first paint)  median ${ms(k.median)}  p90 ${ms(k.p90)}`);
  for (const label of Object.keys(FENSTER)) {
    const werte = [];
    for (let i = 0; i < LAEUFE; i++) werte.push(await eineSeite(browser, server, label));
    const z = kennzahlen(werte.map((w) => w.start));
    const teil = (n) => ms(kennzahlen(werte.map((w) => w[n])).median);
    console.log(
      `${label.padEnd(14)} median ${ms(z.median)}  p90 ${ms(z.p90)}  min ${ms(z.min)}  max ${ms(z.max)}` +
        `   (medians: scripts loaded ${teil('skripte')}, language answered ${teil('sprache')},` +
        ` texts ${teil('texte')}, painted ${teil('gemalt')}, first paint ${teil('paint')})`,
    );
  }
} finally {
  await browser.close();
  await server.schliessen();
}
