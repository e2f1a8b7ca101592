// Shared steps of the main window's tests: the real core with a few answers of the test's own, a base folder
// filled on disk, the page opened and settled, the test clock moved, files read back.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { WirtKern } from '../harness.mjs';

export const antwort = (wert) => ({ ok: true, json: JSON.stringify(wert ?? null) });
export const fehler = (text) => ({ ok: false, fehler: text });

// The page test host, except for the commands the test answers itself: each such answer is a function of the
// arguments and of `weiter`, which asks the real core; it returns the raw answer (antwort, fehler). Every command
// a page sends is recorded. The desktop's data folder, where deleted snippets go, is a temporary one of its own.
export class MischKern extends WirtKern {
  constructor(eigene = {}, optionen = {}) {
    const daten = mkdtempSync(join(tmpdir(), 'kerbo-daten-'));
    super({ ...optionen, umgebung: { XDG_DATA_HOME: daten, ...optionen.umgebung } });
    this.daten = daten;
    this.eigene = eigene;
    this.protokoll = [];
  }

  async beenden() {
    try {
      await super.beenden();
    } finally {
      rmSync(this.daten, { recursive: true, force: true });
    }
  }

  async befehl(fenster, name, args) {
    this.protokoll.push({ name, argumente: JSON.parse(args) });
    const eigen = this.eigene[name];
    const weiter = () => super.befehl(fenster, name, args);
    return eigen ? eigen(JSON.parse(args), weiter) : weiter();
  }

  aufrufe(name) {
    return this.protokoll.filter((a) => a.name === name).map((a) => a.argumente);
  }
}

export const kern =
  (eigene = {}, umgebung = {}) =>
  () =>
    new MischKern(eigene, { umgebung: { LANGUAGE: 'de', ...umgebung } });

// A snippet file as the core writes it.
export function md({ titel, kuerzel = null, aktiv = true, schreibung, ausloesung, inhalt = '' }) {
  const wert = (w) => (/^[\p{L}\p{N}_-]([\p{L}\p{N} _-]*[\p{L}\p{N}_-])?$/u.test(w) ? w : `"${w.replaceAll('"', '\\"')}"`);
  let kopf = `---\ntitle: ${wert(titel)}\n`;
  if (kuerzel) kopf += `shortcut: ${wert(kuerzel)}\n`;
  if (!aktiv) kopf += 'active: false\n';
  if (schreibung && schreibung !== 'sensitive') kopf += `case: ${schreibung}\n`;
  if (ausloesung && ausloesung !== 'immediate') kopf += `expand: ${ausloesung}\n`;
  return `${kopf}---\n${inhalt}\n`;
}

export function basis(s) {
  return s.kern.info.basis;
}

// Writes files (relative path to text; null makes a folder) into the base folder.
export function schreiben(s, dateien) {
  for (const [pfad, text] of Object.entries(dateien)) {
    const ziel = join(basis(s), pfad);
    if (text === null) {
      mkdirSync(ziel, { recursive: true });
    } else {
      mkdirSync(dirname(ziel), { recursive: true });
      writeFileSync(ziel, text);
    }
  }
}

export function lesen(s, pfad) {
  return readFileSync(join(basis(s), pfad), 'utf8');
}

// What the watcher does after a change on disk: reload and tell the pages.
export async function aufPlatte(s, dateien) {
  schreiben(s, dateien);
  await s.kern.meta('neu_laden');
  await s.bereit('haupt');
}

export async function hauptOeffnen(s, dateien = {}, wunsch = {}) {
  schreiben(s, dateien);
  await s.kern.meta('neu_laden');
  const page = await s.zeigen('haupt', wunsch);
  await s.bereit('haupt');
  return page;
}

// Moves the page clock and waits until the commands it started are answered.
export async function ticken(s, ms) {
  await s.uhr.runFor(ms);
  await s.bereit('haupt');
}

// Visible texts of the two lists and their empty states.
export function listenStand(page) {
  return page.evaluate(() => {
    const sichtbar = (e) => e && !e.hidden && e.getClientRects().length > 0;
    const text = (id) => {
      const e = document.getElementById(id);
      return sichtbar(e) ? e.textContent : null;
    };
    return {
      gruppen: [...document.querySelectorAll('#gruppen .zeile-gruppe')].map(
        (z) =>
          `${z.dataset.gruppe} ${z.querySelector('.zeile-zahl').textContent}` +
          (z.classList.contains('gewaehlt-gruppe') ? ' *' : ''),
      ),
      gruppenLeer: text('gruppen-leer'),
      titel: document.getElementById('bausteine-titel').textContent,
      bausteine: [...document.querySelectorAll('#bausteine .zeile-baustein')].map((z) =>
        [
          z.querySelector('.zeile-titel').textContent,
          z.querySelector('.konflikt-symbol') ? '⚠' : null,
          z.querySelector('.zeile-inaktiv')?.textContent,
          z.querySelector('.chip-kuerzel')?.textContent,
          z.classList.contains('gewaehlt-baustein') ? '*' : null,
        ]
          .filter(Boolean)
          .join(' '),
      ),
      bausteineLeer: text('bausteine-leer'),
      gruppeLeer: sichtbar(document.getElementById('gruppe-leer'))
        ? document.getElementById('gruppe-leer-hinweis').textContent
        : null,
    };
  });
}

// The messages shown, region by region: kind, counter and text.
export function meldungsStand(page) {
  return page.evaluate(() => {
    const bereich = (id) =>
      [...document.getElementById(id).querySelectorAll('.meldung')].map((m) => {
        const zaehler = m.querySelector('.meldung-zaehler');
        return `${m.classList.contains('hinweis-ok') ? 'ok' : 'warn'}${zaehler.hidden ? '' : ` ${zaehler.firstChild.textContent}`}: ${m.querySelector('.meldung-text').textContent}`;
      });
    return { fenster: bereich('meldung-bereich'), editor: bereich('editor-meldungen') };
  });
}

// Every file under the base folder, relative path to text.
export function alleDateien(s) {
  const ergebnis = {};
  const gehen = (ordner, vor) => {
    for (const e of readdirSync(ordner, { withFileTypes: true })) {
      const rel = vor ? `${vor}/${e.name}` : e.name;
      if (e.isDirectory()) gehen(join(ordner, e.name), rel);
      else ergebnis[rel] = readFileSync(join(ordner, e.name), 'utf8');
    }
  };
  gehen(basis(s), '');
  return ergebnis;
}

// Runs the steps of a typing sequence: clicks, typing at the end of a field, keys, the clock, checks of files.
export async function schritte(s, page, liste) {
  for (const schritt of liste) {
    const [art, wert] = Object.entries(schritt)[0];
    if (art === 'klick') {
      await page.locator(wert).click();
    } else if (art === 'tippen') {
      const [ziel, text] = wert;
      await page.locator(ziel).focus();
      await page.keyboard.press(ziel === '#inhalt' ? 'Control+End' : 'End');
      await page.keyboard.type(text);
    } else if (art === 'fuellen') {
      await page.locator(wert[0]).fill(wert[1]);
    } else if (art === 'taste') {
      await page.keyboard.press(wert);
    } else if (art === 'wahl') {
      await page.locator(`input[name="${wert[0]}"][value="${wert[1]}"]`).check();
    } else if (art === 'uhr') {
      await s.uhr.runFor(wert);
    } else if (art === 'dateien') {
      await s.bereit('haupt');
      const ist = alleDateien(s);
      for (const [pfad, soll] of Object.entries(wert)) assert.equal(ist[pfad], soll, `${JSON.stringify(schritt)}`);
    } else {
      throw new Error(`unknown step ${art}`);
    }
    await s.bereit('haupt');
  }
}
