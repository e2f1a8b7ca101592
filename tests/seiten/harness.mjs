// Runs the pages in Debian's Chromium against a core: each window label is a page at its size, the bridge is
// injected at document start, timers run on the test's clock, and any policy violation, page error, console
// error or unhandled rejection fails the test.
//
// The core is either the page test host (the real dispatcher, commands and store over the recording shell, a
// program of its own that speaks JSON lines) or a scripted one whose answers the test writes.
import { after, test } from 'node:test';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serverStarten } from './server.mjs';

const HIER = dirname(fileURLToPath(import.meta.url));
export const WURZEL = resolve(HIER, '..', '..');
export const BRUECKE = join(WURZEL, 'app', 'huelle', 'bruecke.js');

// Labels, pages and inner sizes (width by height) of the six windows, with their minimum sizes. The host takes
// them from the program's own window table; the scripted core from here.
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

// How long a wait for an outcome may take before the test fails: only a failing test ever waits this long, and a
// loaded machine with two cores starts a page and its core well within it.
export const GRENZE_MS = 30000;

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
// fails them. Windows open and close as the shell would do it.
export class SkriptKern {
  constructor(befehle = {}) {
    this.befehle = { ...STANDARD_BEFEHLE, ...befehle };
    this.protokoll = [];
    this.fensterProtokoll = [];
    this.sitzung = null;
  }

  verbinden(sitzung) {
    this.sitzung = sitzung;
  }

  async befehl(fenster, name, args) {
    const argumente = JSON.parse(args);
    this.protokoll.push({ fenster, name, argumente });
    const koerper = this.befehle[name];
    if (!koerper) return { ok: false, fehler: `Command ${name} not found` };
    try {
      const wert = await koerper(argumente, fenster);
      return { ok: true, json: JSON.stringify(wert ?? null) };
    } catch (fehler) {
      return { ok: false, fehler: typeof fehler === 'string' ? fehler : JSON.stringify(fehler) };
    }
  }

  async seitenFenster(fenster, vorgang) {
    this.fensterProtokoll.push({ fenster, vorgang });
    if (['verbergen', 'schliessen', 'fokussieren'].includes(vorgang)) this.melden(vorgang, fenster);
    return { ok: true, json: 'null' };
  }

  melden(vorgang, label) {
    const z = FENSTER[label];
    const plan = z && { seite: z.seite, breite: z.breite, hoehe: z.hoehe, min_breite: z.minBreite, min_hoehe: z.minHoehe };
    this.sitzung.fensterVorgang({ vorgang, label, gelungen: true, plan });
  }

  async zeigen(label) {
    if (!FENSTER[label]) return;
    if (this.sitzung.fenster.has(label)) {
      for (const v of ['einblenden', 'wiederherstellen', 'fokussieren']) this.melden(v, label);
    } else {
      this.melden('bauen', label);
    }
  }

  async schliessenAnfragen(label) {
    this.melden(NUR_VERBERGEN.has(label) ? 'verbergen' : 'schliessen', label);
  }

  async ereignis(name, payload = null) {
    this.sitzung.ereignisZustellen(name, payload, [...this.sitzung.fenster.keys()]);
  }

  aufrufe(name) {
    return this.protokoll.filter((a) => a.name === name);
  }

  async beenden() {}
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

export function wirtPfad() {
  return process.env.KERBO_SEITENWIRT ?? join(WURZEL, 'build', 'test', 'tests', 'seiten', 'kerbo_seitenwirt');
}

// The page test host: the real dispatcher, command bodies and store on temporary folders behind the recording
// shell, as a child process. Requests, answers, events and window operations travel as JSON lines.
export class WirtKern {
  constructor({ pfad = wirtPfad(), umgebung = {} } = {}) {
    this.pfad = pfad;
    this.umgebung = umgebung;
    this.offen = new Map();
    this.naechste = 1;
    this.sitzung = null;
    this.stderr = '';
  }

  // Without the built host its tests are skipped, unless the test command asked for it by name or runs in CI, where
  // a missing host is a broken build and fails the tests.
  static fehlt() {
    if (existsSync(wirtPfad())) return false;
    if (process.env.KERBO_SEITENWIRT || process.env.CI === 'true') throw new Error(`kein Seitenwirt unter ${wirtPfad()}`);
    return 'the page test host is not built (build/test/tests/seiten/kerbo_seitenwirt)';
  }

  async verbinden(sitzung) {
    this.sitzung = sitzung;
    this.prozess = spawn(this.pfad, [], { stdio: ['pipe', 'pipe', 'pipe'], env: { ...process.env, ...this.umgebung } });
    this.prozess.stderr.on('data', (d) => (this.stderr += d));
    this.ende = new Promise((fertig) => this.prozess.on('exit', (code, signal) => fertig({ code, signal })));
    this.ende.then(({ code, signal }) => {
      for (const [, { ablehnen }] of this.offen) ablehnen(new Error(`Wirt beendet (${code ?? signal}): ${this.stderr}`));
      this.offen.clear();
    });
    let bereit;
    this.start = new Promise((fertig) => (bereit = fertig));
    createInterface({ input: this.prozess.stdout }).on('line', (zeile) => {
      const n = JSON.parse(zeile);
      if (n.art === 'bereit') {
        this.info = n;
        bereit(n);
      } else if (n.art === 'antwort') {
        const wartend = this.offen.get(n.nr);
        this.offen.delete(n.nr);
        wartend?.erfuellen(n);
      } else if (n.art === 'fenster') {
        sitzung.fensterVorgang(n);
      } else if (n.art === 'ereignis') {
        sitzung.ereignisZustellen(n.name, JSON.parse(n.nutzlast), n.fenster);
      }
    });
    await Promise.race([this.start, this.ende.then(() => Promise.reject(new Error(`Wirt startet nicht: ${this.stderr}`)))]);
  }

  senden(nachricht) {
    const nr = this.naechste++;
    return new Promise((erfuellen, ablehnen) => {
      this.offen.set(nr, { erfuellen, ablehnen });
      this.prozess.stdin.write(`${JSON.stringify({ nr, ...nachricht })}\n`);
    });
  }

  async befehl(fenster, name, args) {
    const a = await this.senden({ art: 'befehl', fenster, name, args });
    return a.ok ? { ok: true, json: a.json } : { ok: false, fehler: a.fehler };
  }

  async seitenFenster(fenster, vorgang) {
    const a = await this.senden({ art: 'fenster', fenster, vorgang });
    return a.ok ? { ok: true, json: 'null' } : { ok: false, fehler: a.fehler };
  }

  // A meta-command of the host (scripting dialogs, the user's window actions, events, the state of the double);
  // the answer's value, or a thrown error with the host's text.
  async meta(befehl, argumente = {}) {
    const a = await this.senden({ art: 'meta', befehl, ...argumente });
    if (!a.ok) throw new Error(a.fehler);
    return a.json === undefined ? null : JSON.parse(a.json);
  }

  zeigen(label) {
    return this.meta('fenster_zeigen', { label });
  }

  schliessenAnfragen(label) {
    return this.meta('schliessen_anfragen', { label });
  }

  ereignis(name, payload = null) {
    return this.meta('ereignis', { name, nutzlast: JSON.stringify(payload) });
  }

  async beenden() {
    if (!this.prozess || this.prozess.exitCode !== null) return;
    this.prozess.stdin.end();
    const { code, signal } = await this.ende;
    if (code !== 0) throw new Error(`Wirt endete mit ${code ?? signal}: ${this.stderr}`);
  }
}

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

// What the page still owes after an input: commands sent and not yet answered (counted where the bridge's
// transport is called, so the continuation after the answer has run once the count is back at zero), and dialogs
// closed whose close event, which the browser fires in a later frame, has not run yet.
const RUHE_MESSER = `(() => {
  const transport = globalThis.__kerboTransport;
  const unterwegs = new Set();
  if (typeof transport === 'function') {
    globalThis.__kerboTransport = (nachricht) => {
      const eintrag = { was: nachricht && (nachricht.name || nachricht.vorgang) };
      unterwegs.add(eintrag);
      try {
        return Promise.resolve(transport(nachricht)).finally(() => unterwegs.delete(eintrag));
      } catch (fehler) {
        unterwegs.delete(eintrag);
        throw fehler;
      }
    };
  }
  const schliessend = new Set();
  new MutationObserver((liste) => {
    for (const m of liste) {
      if (m.target instanceof HTMLDialogElement && m.oldValue !== null && !m.target.open) schliessend.add(m.target);
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['open'], attributeOldValue: true });
  globalThis.addEventListener('close', (e) => schliessend.delete(e.target), true);
  // What is still owed, as texts for a failure message; empty when the page is settled.
  globalThis.__kerboOffen = () => {
    for (const d of schliessend) if (!d.isConnected) schliessend.delete(d);
    const befehle = [...unterwegs].map((e) => 'Befehl ' + e.was);
    return [...befehle, ...[...schliessend].map((d) => 'Dialog #' + d.id + ' schliesst')];
  };
})();`;

export class Sitzung {
  constructor(kontext, server, kern) {
    this.kontext = kontext;
    this.server = server;
    this.kern = kern;
    this.uhr = kontext.clock;
    this.fenster = new Map();
    this.vorgaenge = [];
    this.fehler = [];
    this.erlaubt = [];
    this.tabellenAbrufe = [];
    this.unterwegs = 0;
    this.angekommen = new Map();
    this.kette = Promise.resolve();
    this.wuensche = new Map();
    this.warten = new Set();
  }

  static async oeffnen(
    browser,
    server,
    {
      kern = new SkriptKern(),
      uhr = true,
      farbschema = 'light',
      sprache = 'de-CH',
      bewegung = 'reduce',
      bruecke = true,
      tabellen,
      messen,
    } = {},
  ) {
    const kontext = await browser.newContext({
      baseURL: server.adresse,
      colorScheme: farbschema,
      locale: sprache,
      reducedMotion: bewegung,
      serviceWorkers: 'block',
    });
    const sitzung = new Sitzung(kontext, server, kern);
    // The page timers stand still unless the test moves the clock.
    if (uhr) {
      await kontext.clock.install({ time: START_ZEIT });
      await kontext.clock.pauseAt(START_ZEIT);
    }
    if (bruecke) {
      await kontext.exposeBinding('__kerboTransport', ({ page }, nachricht) => sitzung.vonSeite(page, nachricht));
      await kontext.addInitScript(RUHE_MESSER);
      if (messen) await kontext.addInitScript(messen);
      await kontext.addInitScript({ path: BRUECKE });
    }
    // The browser asks for a site icon on its own; the program's web view never does.
    await kontext.route(/\/favicon\.ico$/, (route) => route.fulfill({ status: 204, body: '' }));
    await kontext.exposeBinding('__kerboFehler', ({ page }, text) => sitzung.fehlerMelden(page, text));
    await kontext.addInitScript(FEHLER_FAENGER);
    if (tabellen) await sitzung.tabellenSetzen(tabellen);
    try {
      await kern.verbinden(sitzung);
    } catch (fehler) {
      await kontext.close();
      throw fehler;
    }
    return sitzung;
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

  labelVon(page) {
    for (const [label, f] of this.fenster) if (f.page === page) return label;
    return '?';
  }

  fehlerMelden(page, text) {
    this.fehler.push(`${this.labelVon(page)}: ${text}`);
  }

  // The bridge's transport: a command for the core, or an operation on the page's own window.
  async vonSeite(page, nachricht) {
    const label = this.labelVon(page);
    const was = nachricht?.name ?? nachricht?.vorgang;
    this.angekommen.set(was, (this.angekommen.get(was) ?? 0) + 1);
    this.unterwegs++;
    try {
      if (nachricht?.art === 'befehl') return await this.kern.befehl(label, nachricht.name, nachricht.args);
      if (nachricht?.art === 'fenster') return await this.kern.seitenFenster(label, nachricht.vorgang);
      return { ok: false, fehler: 'unbekannte Nachricht' };
    } finally {
      this.unterwegs--;
    }
  }

  // What the shell did with a window, in the order the core reports it; the pages follow one after the other.
  fensterVorgang(v) {
    this.vorgaenge.push(v);
    this.kette = this.kette
      .then(() => this.fensterAnwenden(v))
      .catch((e) => this.fehler.push(`Fenster ${v.label}: ${e.message}`))
      .finally(() => {
        for (const w of this.warten) w();
      });
  }

  async fensterAnwenden({ vorgang, label, gelungen, plan }) {
    if (gelungen === false) return;
    const f = this.fenster.get(label);
    if (vorgang === 'bauen') {
      const wunsch = this.wuensche.get(label) ?? {};
      this.wuensche.delete(label);
      const page = await this.kontext.newPage();
      this.fenster.set(label, { page, sichtbar: true, plan });
      page.on('pageerror', (e) => this.fehler.push(`${label}: Seitenfehler: ${e.stack || e.message}`));
      page.on('console', (m) => {
        if (m.type() === 'error') this.fehler.push(`${label}: Konsole: ${m.text()} ${JSON.stringify(m.location())}`);
      });
      page.on('requestfailed', (r) => this.fehler.push(`${label}: Abruf fehlgeschlagen: ${r.url()} ${r.failure()?.errorText}`));
      await page.setViewportSize({ width: wunsch.breite ?? plan.breite, height: wunsch.hoehe ?? plan.hoehe });
      await page.goto(plan.seite + (wunsch.suche ?? ''), { waitUntil: 'commit' });
    } else if (!f) {
      return;
    } else if (vorgang === 'verbergen') {
      f.sichtbar = false;
    } else if (vorgang === 'einblenden') {
      f.sichtbar = true;
    } else if (vorgang === 'fokussieren') {
      await f.page.bringToFront();
    } else if (vorgang === 'schliessen') {
      this.fenster.delete(label);
      await f.page.close();
    }
  }

  // Waits until the window operations reported so far are carried out and the condition holds.
  async abwarten(bedingung, grenzeMs = GRENZE_MS) {
    const ende = Date.now() + grenzeMs;
    for (;;) {
      await this.kette;
      if (bedingung()) return;
      if (Date.now() > ende) throw new Error(`Fenster: Bedingung nicht erfüllt: ${bedingung}`);
      await new Promise((fertig) => {
        this.warten.add(fertig);
        setTimeout(fertig, 20);
      }).finally(() => this.warten.clear());
    }
  }

  // Asks the core to show the window with this label, as the program's own code does, and waits for its page.
  // A size or an address query of the test's own applies when the window is built now.
  async zeigen(label, wunsch = {}) {
    if (!this.fenster.has(label)) this.wuensche.set(label, wunsch);
    await this.kern.zeigen(label);
    await this.abwarten(() => this.fenster.get(label)?.sichtbar === true);
    return this.seite(label);
  }

  // The user closes the window: the core's close handler decides whether it only hides.
  async schliessenAnfragen(label) {
    await this.kern.schliessenAnfragen(label);
    await this.kette;
  }

  seite(label) {
    return this.fenster.get(label)?.page;
  }

  sichtbar(label) {
    return this.fenster.get(label)?.sichtbar === true;
  }

  // An event from the core to the windows it reached, hidden ones included.
  ereignisZustellen(name, payload, labels) {
    this.kette = this.kette.then(async () => {
      for (const label of labels) {
        const page = this.seite(label);
        if (!page) continue;
        await page
          .evaluate(
            ([n, p]) => globalThis.dispatchEvent(new CustomEvent('kerbo-ereignis', { detail: { name: n, payload: p } })),
            [name, payload],
          )
          .catch((e) => this.fehler.push(`${label}: Ereignis ${name}: ${e.message}`));
      }
    });
  }

  // Has the core emit an event to every window.
  async ereignis(name, payload = null) {
    await this.kern.ereignis(name, payload);
    await this.kette;
  }

  // Waits until the page has settled: its texts are applied (the title comes from the tables), no command is on
  // its way, neither here nor in the page, and no dialog that closed still has its close event ahead. With
  // uhrSchieben the test clock moves on in 10 ms steps meanwhile, for a start that waits on page timers.
  async bereit(label, { uhrSchieben = false } = {}) {
    const page = this.seite(label);
    const ende = Date.now() + GRENZE_MS;
    // A window opened a moment ago may still be leaving its first, empty document: the question then goes away with
    // that document and is asked again of the page.
    const titel = () =>
      page
        .evaluate(() => document.title !== '' && document.readyState === 'complete')
        .catch((e) => {
          if (/Execution context was destroyed/.test(e.message)) return false;
          throw e;
        });
    while (!(await titel())) {
      if (Date.now() > ende) throw new Error(`${label}: Seite startet nicht`);
      if (uhrSchieben) await this.uhr.runFor(10);
      else await new Promise((fertig) => setTimeout(fertig, 5));
    }
    let offen = [];
    while (Date.now() <= ende) {
      if (this.unterwegs === 0) {
        offen = await page.evaluate(
          () => new Promise((fertig) => queueMicrotask(() => fertig(globalThis.__kerboOffen?.() ?? []))),
        );
        if (offen.length === 0 && this.unterwegs === 0) {
          await this.kette;
          return page;
        }
      }
      await new Promise((fertig) => setTimeout(fertig, 5));
    }
    const gezaehlt = offen.map((o) => `${o} (${this.angekommen.get(o.replace(/^Befehl /, '')) ?? 0}× angekommen)`);
    throw new Error(`${label}: Befehle hängen (${this.unterwegs} beim Kern; in der Seite: ${gezaehlt.join(', ')})`);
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
    try {
      await this.kontext.close();
    } finally {
      await this.kern.beenden();
    }
  }
}

// One browser and one server per test file, started on first use and stopped when the file's tests are done.
// Scripts that use the harness outside the test runner start and stop their own.
let umgebung_ = null;
if (process.env.NODE_TEST_CONTEXT) {
  after(async () => {
    if (!umgebung_) return;
    const { browser, server } = await umgebung_;
    await browser.close();
    await server.schliessen();
  });
}
export function umgebung() {
  umgebung_ ??= Promise.all([browserStarten(), serverStarten()]).then(([browser, server]) => ({ browser, server }));
  return umgebung_;
}

// A test with its own session; it fails on any fault the pages reported, also when its own steps passed.
// optionen.kern may be a function that makes the core for this test.
export function seitenTest(name, optionen, koerper) {
  if (typeof optionen === 'function') [optionen, koerper] = [{}, optionen];
  return test(name, { skip: optionen.skip }, async (t) => {
    const { browser, server } = await umgebung();
    const kern = typeof optionen.kern === 'function' ? optionen.kern() : optionen.kern;
    const sitzung = await Sitzung.oeffnen(browser, server, { ...optionen, kern: kern ?? new SkriptKern() });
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
export async function warteBis(bedingung, grenzeMs = GRENZE_MS) {
  const ende = Date.now() + grenzeMs;
  while (!(await bedingung())) {
    if (Date.now() > ende) throw new Error(`Bedingung nicht erfüllt: ${bedingung}`);
    await new Promise((fertig) => setTimeout(fertig, 5));
  }
}
