// The first-start page against a scripted core: the base step with its proposal line, the environment hint, the
// chosen folder written as a whole record, finishing, and the failures that keep the page.
import assert from 'node:assert/strict';
import { seitenTest, warteBis } from '../harness.mjs';
import { STATUS, einstKern } from './einst-hilfe.mjs';

// The page's start ends with asking for the status.
async function oeffnen(s) {
  const vorher = s.kern.aufrufe('status').length;
  const page = await s.zeigen('erster-start');
  await warteBis(() => s.kern.aufrufe('status').length > vorher);
  await s.bereit('erster-start');
  return page;
}

const bild = (page) =>
  page.evaluate(() => ({
    pfad: [document.getElementById('basis-pfad').textContent, document.getElementById('basis-pfad').title],
    vorschlag: document.getElementById('basis-vorschlag').textContent,
    umgebung: !document.getElementById('basis-umgebung').hidden,
    meldung: document.getElementById('meldung').hidden ? null : document.getElementById('meldung').textContent,
    schritte: [...document.querySelectorAll('.erst-schritt')].filter((e) => !e.hidden).map((e) => e.querySelector('h2').textContent.replace(/\s+/g, ' ').trim()),
  }));

seitenTest('the base step: the proposal line until another folder is chosen, then what was proposed', { kern: () => einstKern() }, async (s) => {
  const antworten = [null, '/home/anna/Texte'];
  s.kern.befehle.ordner_waehlen = () => antworten.shift();
  s.kern.befehle.erster_start_abschliessen = () => null;
  const page = await oeffnen(s);
  assert.deepEqual(await bild(page), {
    pfad: ['/tmp/kerbo', '/tmp/kerbo'],
    vorschlag: 'Vorschlag von kerbo. Der Ordner wird bei «Fertig» angelegt, falls er fehlt.',
    umgebung: false,
    meldung: null,
    schritte: ['Basisordner', 'Datenschutz', 'Bausteine übernehmen optional'],
  });
  // The numbers count only the steps shown: the macOS step takes no box and no number.
  const mac = await page.evaluate(() => getComputedStyle(document.querySelector('.erst-schritt[data-nur="mac"]')).display);
  assert.equal(mac, 'none');

  await page.click('#basis-waehlen');
  await s.bereit('erster-start');
  assert.deepEqual(s.kern.aufrufe('einstellungen_schreiben'), [], 'a cancelled dialog writes nothing');
  await page.click('#basis-waehlen');
  await s.bereit('erster-start');
  const ist = await bild(page);
  assert.deepEqual(ist.pfad, ['/home/anna/Texte', '/home/anna/Texte']);
  assert.equal(ist.vorschlag, 'Vorschlag war /tmp/kerbo.');
  assert.deepEqual(s.kern.aufrufe('einstellungen_schreiben').map((a) => a.argumente.werte), [{
    basisordner: '/home/anna/Texte', tastenkombination: 'CommandOrControl+Shift+Space', autostart: false, thema: 'system', sprache: 'system',
    protokoll: null, warten_ms: 200, erster_start_erledigt: true, abgleich_selbst: true, aktualisierung: 'taeglich',
  }]);

  await page.click('#import-oeffnen');
  await page.click('#fertig');
  await s.bereit('erster-start');
  assert.deepEqual(s.kern.aufrufe('fenster_oeffnen').map((a) => a.argumente), [{ name: 'einstellungen' }]);
  assert.equal(s.kern.aufrufe('erster_start_abschliessen').length, 1);
});

seitenTest('failures stay on the page: the dialog, the write and finishing each show their text', { kern: () => einstKern() }, async (s) => {
  s.kern.befehle.ordner_waehlen = () => {
    throw 'Dialog nicht verfügbar';
  };
  s.kern.befehle.erster_start_abschliessen = () => {
    throw 'Einstellungen nicht gespeichert: kein Platz';
  };
  const page = await oeffnen(s);
  await page.click('#basis-waehlen');
  await s.bereit('erster-start');
  assert.equal((await bild(page)).meldung, 'Dialog nicht verfügbar');
  s.kern.befehle.ordner_waehlen = () => '/x';
  s.kern.befehle.einstellungen_schreiben = () => {
    throw 'Schreiben verweigert';
  };
  await page.click('#basis-waehlen');
  await s.bereit('erster-start');
  assert.equal((await bild(page)).meldung, 'Schreiben verweigert');
  await page.click('#fertig');
  await s.bereit('erster-start');
  assert.equal((await bild(page)).meldung, 'Einstellungen nicht gespeichert: kein Platz');
  assert.equal(await page.evaluate(() => document.getElementById('fertig').disabled), false);
  assert.ok(s.seite('erster-start'), 'the page stays');
});

seitenTest('the environment hint and the theme follow the core', { kern: () => einstKern() }, async (s) => {
  s.kern.e = { ...s.kern.e, thema: 'dunkel' };
  s.kern.befehle.status = () => ({ ...STATUS, basis_aus_umgebung: true });
  const page = await oeffnen(s);
  assert.equal((await bild(page)).umgebung, true);
  assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-thema')), 'dunkel');
  await s.ereignis('status-geaendert', { ...STATUS, basis_aus_umgebung: false });
  assert.equal((await bild(page)).umgebung, false);
  s.kern.e = { ...s.kern.e, thema: 'hell', basisordner: '/y' };
  await s.ereignis('einstellungen-geaendert');
  await s.bereit('erster-start');
  assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-thema')), 'hell');
  assert.equal((await bild(page)).vorschlag, 'Vorschlag war /tmp/kerbo.');
});
