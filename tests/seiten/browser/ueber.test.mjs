// The about page: version and platform, the maker's mark in the logo colour, and links that only the core opens.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { SRC } from '../../../scripts/seitenrichtlinie.mjs';
import { SkriptKern, WURZEL, WirtKern, seitenTest } from '../harness.mjs';

const VERSION = { architektur: 'x86_64', build: 'Download', pilot: false, plattform: 'windows', version: '0.2.0' };
const ueberKern = () => new SkriptKern({ version: () => VERSION, link_oeffnen: () => null });

// The two texts of the maker on the core's link list, as the program is built.
function erlaubteLinks() {
  const kopf = readFileSync(join(WURZEL, 'app', 'befehle', 'ordner_befehle.hpp'), 'utf8');
  const wert = (name) => kopf.match(new RegExp(`${name}\\s*=\\s*"([^"]+)"`))[1];
  return { web: wert('macher_webseite'), mail: wert('macher_mail') };
}

async function oeffnen(s) {
  const page = await s.zeigen('ueber');
  await s.bereit('ueber');
  return page;
}

const zeilen = (page) =>
  page.evaluate(() => ({
    version: document.getElementById('version').textContent,
    plattform: document.getElementById('plattform').textContent,
    copyright: document.getElementById('copyright').textContent,
  }));

seitenTest('version, platform and copyright; a missing version says so', { kern: ueberKern }, async (s) => {
  const faelle = [
    { antwort: () => VERSION, soll: { version: 'Version 0.2.0 (Download, x86_64)', plattform: 'Plattform: Windows' } },
    { antwort: () => ({ ...VERSION, pilot: true, plattform: 'linux' }), soll: { version: 'Version 0.2.0 (Pilot, x86_64)', plattform: 'Plattform: Linux' } },
    { antwort: () => { throw 'weg'; }, soll: { version: 'Version nicht lesbar', plattform: '' } },
    { antwort: () => null, soll: { version: 'Version nicht lesbar', plattform: '' } },
  ];
  for (const { antwort, soll } of faelle) {
    s.kern.befehle.version = antwort;
    const page = await oeffnen(s);
    assert.deepEqual(await zeilen(page), { ...soll, copyright: '© 2025. Alle Rechte vorbehalten.' });
    await s.schliessenAnfragen('ueber');
  }
});

seitenTest('a language change redraws the lines', { kern: ueberKern }, async (s) => {
  const page = await oeffnen(s);
  s.kern.befehle.sprache_wirksam = () => 'en';
  await s.ereignis('einstellungen-geaendert');
  await s.bereit('ueber');
  assert.deepEqual(await zeilen(page), {
    version: 'Version 0.2.0 (Download, x86_64)',
    plattform: 'Platform: Windows',
    copyright: '© 2025. All rights reserved.',
  });
});

seitenTest('links are exactly the core’s allowed texts and go only through link_oeffnen', { kern: ueberKern }, async (s) => {
  const page = await oeffnen(s);
  const { web, mail } = erlaubteLinks();
  const links = await page.evaluate(() =>
    [...document.querySelectorAll('a')].map((a) => [a.getAttribute('href'), a.textContent, a.getAttribute('target')]),
  );
  assert.deepEqual(links, [
    [mail, 'E-Mail schreiben', null],
    [web, 'Website besuchen', null],
  ]);
  const adresse = page.url();
  const aktionen = [
    { name: 'click', tun: () => page.click('a[href^="mailto:"]'), url: mail },
    { name: 'middle click', tun: () => page.click('a[href^="https:"]', { button: 'middle' }), url: web },
    { name: 'right click', tun: () => page.click('a[href^="https:"]', { button: 'right' }), url: null },
    { name: 'Enter', tun: () => page.focus('a[href^="https:"]').then(() => page.keyboard.press('Enter')), url: web },
    { name: 'a click on the text around', tun: () => page.click('.hersteller-firma'), url: null },
  ];
  for (const { name, tun, url } of aktionen) {
    s.kern.protokoll.length = 0;
    await tun();
    await s.bereit('ueber');
    assert.deepEqual(s.kern.aufrufe('link_oeffnen').map((a) => a.argumente), url ? [{ url }] : [], name);
    assert.equal(page.url(), adresse, name);
    assert.equal(s.kontext.pages().length, 1, `${name}: no new window`);
  }
  s.kern.befehle.link_oeffnen = () => {
    throw 'Dieser Link wird nicht geöffnet.';
  };
  await page.click('a[href^="mailto:"]');
  await s.bereit('ueber');
});

seitenTest('the maker’s mark is inline and takes the logo colour of each theme', { kern: ueberKern }, async (s) => {
  const page = await oeffnen(s);
  const farben = [];
  for (const thema of ['hell', 'dunkel']) {
    farben.push(
      await page.evaluate(async (th) => {
        (await import('./js/gemeinsam.js')).themaSetzen(th);
        const probe = document.createElement('i');
        probe.className = 'sr-nur';
        document.body.append(probe);
        probe.style.color = 'var(--logo)';
        const logo = getComputedStyle(probe).color;
        probe.remove();
        const pfad = document.querySelector('.hersteller svg path');
        return { logo, zeichen: getComputedStyle(pfad).fill, bilder: document.images.length };
      }, thema),
    );
  }
  assert.deepEqual(farben, [
    { logo: 'rgb(0, 73, 214)', zeichen: 'rgb(0, 73, 214)', bilder: 0 },
    { logo: 'rgb(242, 239, 234)', zeichen: 'rgb(242, 239, 234)', bilder: 0 },
  ]);
  const bilddateien = readdirSync(SRC, { recursive: true }).filter((n) => /\.(svg|png|jpe?g|gif|webp|ico)$/i.test(n));
  assert.deepEqual(bilddateien, []);
});

seitenTest('against the core: a click has the link opened by the shell', { skip: WirtKern.fehlt(), kern: () => new WirtKern({ umgebung: { LANGUAGE: 'de' } }) }, async (s) => {
  const page = await oeffnen(s);
  await page.click('a[href^="https:"]');
  await s.bereit('ueber');
  const lage = await s.kern.meta('lage');
  assert.deepEqual(lage.dienste.link_oeffnen, [erlaubteLinks().web]);
  assert.match(await page.locator('#version').textContent(), /^Version \d+\.\d+\.\d+ \(Download, /);
});
