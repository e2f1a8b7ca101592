// Runs the pages in Debian's Chromium against a core: each window label is a page at its size, the bridge is
// injected at document start, timers run on the test's clock, and any policy violation, page error, console
// error or unhandled rejection fails the test.
import { after, test } from 'node:test';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serverStarten } from './server.mjs';

const HIER = dirname(fileURLToPath(import.meta.url));
export const BRUECKE = join(HIER, 'bruecke-vorlaeufig.js');

// Labels, pages and inner sizes (width by height) of the six windows, with their minimum sizes.
export const FENSTER = Object.freeze({
  haupt: { seite: 'index.html', breite: 1200, hoehe: 780, minBreite: 880, minHoehe: 320 },
  einstellungen: { seite: 'einstellungen.html', breite: 720, hoehe: 760, minBreite: 560, minHoehe: 320 },
  'erster-start': { seite: 'erster-start.html', breite: 720, hoehe: 760, minBreite: 560, minHoehe: 320 },
  suche: { seite: 'suche.html', breite: 640, hoehe: 440, minBreite: 480, minHoehe: 320 },
  eingabe: { seite: 'eingabe.html', breite: 520, hoehe: 520, minBreite: 400, minHoehe: 320 },
  ueber: { seite: 'ueber.html', breite: 520, hoehe: 520, minBreite: 440, minHoehe: 320 },
});
const NUR_VERBERGEN = new Set(['haupt', 'suche']);

export const START_ZEIT = new Date('2025-03-14T09:30:00');

export function chromiumPfad() {
  if (process.env.KERBO_CHROMIUM) return process.env.KERBO_CHROMIUM;
  return existsSync('/usr/lib/chromium/chromium') ? '/usr/lib/chromium/chromium' : '/usr/bin/chromium';
}

// Playwright gives every launch a fresh, temporary profile folder of its own and removes it afterwards.
export function browserStarten() {
  return chromium.launch({
    executablePath: chromiumPfad(),
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// A core made of test-supplied answers, for testing the page modules on their own: each command is a function
// of its arguments that returns the answer or throws the error value. Unknown commands fail as the dispatcher
// fails them.
export class SkriptKern {
  constructor(befehle = {}) {
    this.befehle = { ...STANDARD_BEFEHLE, ...befehle };
    this.protokoll = [];
    this.fensterProtokoll = [];
  }

  async befehl(fenster, name, argumente) {
    this.protokoll.push({ fenster, name, argumente });
    const koerper = this.befehle[name];
    if (!koerper) return { ok: false, fehler: `Command ${name} not found` };
    try {
      return { ok: true, wert: (await koerper(argumente, fenster)) ?? null };
    } catch (fehler) {
      return { ok: false, fehler };
    }
  }

  // What the shell does with a page's request on its own window.
  async fensterOp(fenster, op) {
    this.fensterProtokoll.push({ fenster, op });
    if (op === 'schliessen') return [{ op: NUR_VERBERGEN.has(fenster) ? 'verbergen' : 'schliessen', fenster }];
    if (op === 'verbergen' || op === 'fokus') return [{ op, fenster }];
    return [];
  }

  aufrufe(name) {
    return this.protokoll.filter((a) => a.name === name);
  }
}

export const STANDARD_EINSTELLUNGEN = Object.freeze({
  basisordner: null,
  tastenkombination: 'CommandOrControl+Shift+Space',
  autostart: false,
  thema: 'system',
  protokoll: null,
  warten_ms: 200,
  erster_start_erledigt: true,
  sprache: 'system',
  abgleich_selbst: true,
  aktualisierung: 'taeglich',
});

const STANDARD_BEFEHLE = {
  sprache_wirksam: () => 'de',
  einstellungen_lesen: () => ({
    ...STANDARD_EINSTELLUNGEN,
    sprache_wirksam: 'de',
    basis_wirksam: '/tmp/kerbo',
    basis_vorschlag: '/tmp/kerbo',
    protokoll_an: false,
    warten_min: 50,
    warten_max: 2000,
  }),
};

// Reports from inside the page that no browser event tells the harness about directly.
const FEHLER_FAENGER = `(() => {
  const melden = (text) => { try { globalThis.__kerboFehler(text); } catch {} };
  document.addEventListener('securitypolicyviolation', (e) =>
    melden('Richtlinie verletzt: ' + e.violatedDirective + ' ' + (e.blockedURI || '') + ' ' + (e.sourceFile || '') + ':' + e.lineNumber));
  globalThis.addEventListener('unhandledrejection', (e) => {
    const grund = e.reason;
    melden('Unbehandelte Ablehnung: ' + (grund && grund.stack ? grund.stack : JSON.stringify(grund)));
  });
})();`;

export class Sitzung {
  constructor(kontext, server, kern) {
    this.kontext = kontext;
    this.server = server;
    this.kern = kern;
    this.uhr = kontext.clock;
    this.fenster = new Map();
    this.fehler = [];
    this.erlaubt = [];
    this.tabellenAbrufe = [];
    this.unterwegs = 0;
  }

  // Text tables of the test's own instead of those in src/i18n: code to object, or to a status number that the
  // fetch answers with, or to a text that is served as it is.
  async tabellenSetzen(tabellen) {
    await this.kontext.route(/\/i18n\/[^/]+\.json$/, (route) => {
      const code = new URL(route.request().url()).pathname.split('/').pop().replace('.json', '');
      this.tabellenAbrufe.push(code);
      const inhalt = tabellen[code];
      if (inhalt === undefined || typeof inhalt === 'number') return route.fulfill({ status: inhalt ?? 404, body: '' });
      const body = typeof inhalt === 'string' ? inhalt : JSON.stringify(inhalt);
      return route.fulfill({ status: 200, contentType: 'application/json', body });
    });
  }

  // Faults that a test provokes on purpose and expects.
  erlauben(muster) {
    this.erlaubt.push(muster);
  }

  offeneFehler() {
    return this.fehler.filter((f) => !this.erlaubt.some((m) => m.test(f)));
  }

  static async oeffnen(
    browser,
    server,
    { kern = new SkriptKern(), uhr = true, farbschema = 'light', sprache = 'de-CH', bruecke = true, tabellen } = {},
  ) {
    const kontext = await browser.newContext({
      baseURL: server.adresse,
      colorScheme: farbschema,
      locale: sprache,
      reducedMotion: 'reduce',
      serviceWorkers: 'block',
    });
    const sitzung = new Sitzung(kontext, server, kern);
    // The page timers stand still unless the test moves the clock.
    if (uhr) {
      await kontext.clock.install({ time: START_ZEIT });
      await kontext.clock.pauseAt(START_ZEIT);
    }
    await kontext.exposeBinding('__kerboSenden', ({ page }, nachricht) => sitzung.vonSeite(page, nachricht));
    await kontext.exposeBinding('__kerboFehler', ({ page }, text) => sitzung.fehlerMelden(page, text));
    if (bruecke) await kontext.addInitScript({ path: BRUECKE });
    await kontext.addInitScript(FEHLER_FAENGER);
    if (tabellen) await sitzung.tabellenSetzen(tabellen);
    return sitzung;
  }

  labelVon(page) {
    for (const [label, f] of this.fenster) if (f.page === page) return label;
    return '?';
  }

  fehlerMelden(page, text) {
    this.fehler.push(`${this.labelVon(page)}: ${text}`);
  }

  async vonSeite(page, nachricht) {
    const label = this.labelVon(page);
    if (nachricht?.art === 'befehl') {
      this.unterwegs++;
      try {
        return await this.kern.befehl(label, nachricht.name, nachricht.argumente ?? {});
      } finally {
        this.unterwegs--;
      }
    }
    if (nachricht?.art === 'fenster') {
      const ops = await this.kern.fensterOp(label, nachricht.op);
      setImmediate(() => this.fensterOps(ops).catch((e) => this.fehler.push(`Fenster: ${e.message}`)));
      return { ok: true, wert: null };
    }
    return { ok: false, fehler: 'unbekannte Nachricht' };
  }

  async fensterOps(ops) {
    for (const { op, fenster } of ops) {
      if (op === 'verbergen') this.verbergen(fenster);
      else if (op === 'schliessen') await this.schliessen(fenster);
      else if (op === 'zeigen' || op === 'fokus') await this.zeigen(fenster);
    }
  }

  // Shows the window with this label, creating its page at the window's size when it does not exist.
  async zeigen(label, { breite, hoehe, suche = '' } = {}) {
    const vorhanden = this.fenster.get(label);
    if (vorhanden) {
      vorhanden.sichtbar = true;
      await vorhanden.page.bringToFront();
      return vorhanden.page;
    }
    const plan = FENSTER[label];
    if (!plan) throw new Error(`kein Fenster ${label}`);
    const page = await this.kontext.newPage();
    this.fenster.set(label, { page, sichtbar: true });
    page.on('pageerror', (e) => this.fehler.push(`${label}: Seitenfehler: ${e.stack || e.message}`));
    page.on('console', (m) => {
      if (m.type() === 'error') this.fehler.push(`${label}: Konsole: ${m.text()} ${JSON.stringify(m.location())}`);
    });
    page.on('requestfailed', (r) => this.fehler.push(`${label}: Abruf fehlgeschlagen: ${r.url()} ${r.failure()?.errorText}`));
    await page.setViewportSize({ width: breite ?? plan.breite, height: hoehe ?? plan.hoehe });
    await page.goto(plan.seite + suche, { waitUntil: 'commit' });
    return page;
  }

  verbergen(label) {
    const f = this.fenster.get(label);
    if (f) f.sichtbar = false;
  }

  async schliessen(label) {
    const f = this.fenster.get(label);
    if (!f) return;
    this.fenster.delete(label);
    await f.page.close();
  }

  seite(label) {
    return this.fenster.get(label)?.page;
  }

  sichtbar(label) {
    return this.fenster.get(label)?.sichtbar === true;
  }

  // An event to every open window, hidden ones included, as the core emits it.
  async ereignis(name, payload = null) {
    for (const { page } of this.fenster.values()) {
      await page.evaluate(
        ([n, p]) => globalThis.dispatchEvent(new CustomEvent('kerbo-ereignis', { detail: { name: n, payload: p } })),
        [name, payload],
      );
    }
  }

  // Waits until the page's start has settled: its texts are applied (the title comes from the tables) and no
  // command is on its way, also after one more round trip into the page. With uhrSchieben the test clock moves
  // on in 10 ms steps meanwhile, for a start that waits on page timers.
  async bereit(label, { uhrSchieben = false } = {}) {
    const page = this.seite(label);
    const titel = () => page.evaluate(() => document.title !== '' && document.readyState === 'complete');
    for (let runde = 0; !(await titel()); runde++) {
      if (runde > 1000) throw new Error(`${label}: Seite startet nicht`);
      if (uhrSchieben) await this.uhr.runFor(10);
      else await new Promise((fertig) => setTimeout(fertig, 5));
    }
    for (let runde = 0; runde < 1000; runde++) {
      if (this.unterwegs === 0) {
        await page.evaluate(() => new Promise((fertig) => queueMicrotask(fertig)));
        if (this.unterwegs === 0) return page;
      }
      await new Promise((fertig) => setTimeout(fertig, 5));
    }
    throw new Error(`${label}: Befehle hängen`);
  }

  // Texts set by scripts never carry data-i18n, so every marked element shows exactly its key's text.
  async textePruefen() {
    for (const [label, { page }] of this.fenster) {
      const falsch = await page.evaluate(async () => {
        const { t } = await import('./js/i18n.js');
        const liste = [];
        for (const e of document.querySelectorAll('[data-i18n]')) {
          const kopie = e.cloneNode(true);
          for (const z of kopie.querySelectorAll('.marke-z')) z.remove();
          const soll = t(e.getAttribute('data-i18n'));
          if (kopie.textContent !== soll) liste.push(`${e.getAttribute('data-i18n')}: «${kopie.textContent}» statt «${soll}»`);
        }
        return liste;
      });
      for (const f of falsch) this.fehler.push(`${label}: ${f}`);
    }
  }

  async beenden() {
    await this.kontext.close();
  }
}

// One browser and one server per test file, started on first use and stopped when the file's tests are done.
let umgebung_ = null;
after(async () => {
  if (!umgebung_) return;
  const { browser, server } = await umgebung_;
  await browser.close();
  await server.schliessen();
});
export function umgebung() {
  umgebung_ ??= Promise.all([browserStarten(), serverStarten()]).then(([browser, server]) => ({ browser, server }));
  return umgebung_;
}

// A test with its own session; it fails on any fault the pages reported, also when its own steps passed.
export function seitenTest(name, optionen, koerper) {
  if (typeof optionen === 'function') [optionen, koerper] = [{}, optionen];
  return test(name, async (t) => {
    const { browser, server } = await umgebung();
    const sitzung = await Sitzung.oeffnen(browser, server, optionen);
    try {
      await koerper(sitzung, t);
      if (optionen.textePruefen !== false) await sitzung.textePruefen();
      const fehler = sitzung.offeneFehler();
      if (fehler.length > 0) throw new Error(`Fehler in den Seiten:\n${fehler.join('\n')}`);
    } finally {
      await sitzung.beenden();
    }
  });
}

// Waits until a condition on the test's side holds (an answer recorded, a call made), at most a bound.
export async function warteBis(bedingung, grenzeMs = 5000) {
  const ende = Date.now() + grenzeMs;
  while (!(await bedingung())) {
    if (Date.now() > ende) throw new Error(`Bedingung nicht erfüllt: ${bedingung}`);
    await new Promise((fertig) => setTimeout(fertig, 5));
  }
}
