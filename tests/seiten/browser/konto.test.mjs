// The account section of the settings page: one block per account view, code texts, the login polling that
// redraws only when the shown minute changes, actions, the first-sync preview, conflicts and logout.
import assert from 'node:assert/strict';
import { seitenTest, warteBis } from '../harness.mjs';
import { ABGEMELDET, einstKern } from './einst-hilfe.mjs';

const LAGE = { laeuft: false, letzter_abgleich: null, fehler: null, loeschen_wartet: null, stand_beschaedigt: false };
const ANGEMELDET = { ...ABGEMELDET, angemeldet: true, konto_adresse: 'anna@example.org', bestaetigt: true };
const sicht = (mehr = {}) => ({ ...ANGEMELDET, ...mehr, lage: { ...LAGE, ...(mehr.lage ?? {}) } });
const anmeldung = (rest_sek, ausgang = null) => ({ ...ABGEMELDET, anmeldung: { benutzercode: 'KXRTQPLM', rest_sek, ausgang } });

function kontoKern(start = ABGEMELDET) {
  const kern = einstKern({
    konto_sicht: () => kern.sicht,
    konto_vorschau: () => ({ vom_server: 12, hochladen: 3, gleich: 40, kollisionen: ['Briefe/termin.md', 'A/<b>.md'] }),
    konto_anmelden: () => null,
    konto_anmeldung_abbrechen: () => null,
    konto_abmelden: () => null,
    konto_abgleichen: () => null,
    konto_bestaetigen: () => null,
    konto_loeschen_bestaetigen: () => null,
    konto_konflikt_ansicht: ({ pfad }) => ({ lokal: `lokal von ${pfad}\n<b>fett</b>`, server: `Konto: ${pfad}` }),
    konto_konflikt_loesen: () => null,
    konto_schutz_setzen: () => null,
    link_oeffnen: () => null,
  });
  kern.sicht = start;
  return kern;
}

async function oeffnen(s) {
  const vorher = s.kern.aufrufe('version').length;
  const page = await s.zeigen('einstellungen');
  await warteBis(() => s.kern.aufrufe('version').length > vorher);
  await s.bereit('einstellungen');
  return page;
}

async function zeigen(s, neu) {
  s.kern.sicht = neu;
  await s.ereignis('konto-geaendert');
  await s.bereit('einstellungen');
}

const bild = (page) =>
  page.evaluate(() => {
    const inhalt = document.querySelector('#konto .konto-inhalt');
    const sichtbar = (e) => e && !e.hidden && e.textContent !== '';
    return {
      knoepfe: [...inhalt.querySelectorAll('button')].map((k) => k.dataset.kennung || k.id),
      texte: [...inhalt.querySelectorAll('p, h3, li')].filter((e) => !e.closest('.sr-nur') && !e.classList.contains('sr-nur')).map((e) => e.textContent),
      sr: [...inhalt.querySelectorAll('.sr-nur')].map((e) => e.textContent),
      verborgen: [...inhalt.querySelectorAll('[aria-hidden="true"]')].map((e) => e.textContent),
      fehler: sichtbar(document.querySelector('#konto .konto-meldung[role="alert"]')) ? document.querySelector('#konto .konto-meldung[role="alert"]').textContent : null,
      erfolg: sichtbar(document.querySelector('#konto .konto-meldung[role="status"]')) ? document.querySelector('#konto .konto-meldung[role="status"]').textContent : null,
      lage: document.querySelector('#konto > p.sr-nur[role="status"]').textContent,
      bloecke: inhalt.querySelectorAll(':scope > .konto-block').length,
      formular: inhalt.querySelector('form') !== null,
      elemente: [...inhalt.querySelectorAll('img, b, script')].length,
    };
  });

const zeit = (page, sekunden) =>
  page.evaluate((s) => new Intl.DateTimeFormat('de', { dateStyle: 'short', timeStyle: 'short' }).format(new Date(s * 1000)), sekunden);

seitenTest('account views: exactly one block with its texts and buttons', { kern: () => kontoKern() }, async (s) => {
  const page = await oeffnen(s);
  const zuletzt = `Zuletzt abgeglichen: ${await zeit(page, 1741940000)}`;
  const faelle = [
    {
      name: 'logged out',
      sicht: ABGEMELDET,
      knoepfe: ['konto.anmelden', 'konto.erstellen'],
      texte: [
        'So geht die Anmeldung: «Anmelden» wählen. Genau hier, im Bereich Konto, erscheint dann ein Code aus 8 Buchstaben. Diesen Code gibst du im Browser auf der Seite «Gerät verbinden» ein.',
        'Ohne Konto bleiben deine Bausteine nur auf diesem Gerät. Mit Konto gleicht kerbo sie zwischen deinen Geräten ab.',
      ],
      lage: '',
    },
    {
      name: 'code pending, 61 s',
      sicht: anmeldung(61),
      knoepfe: ['konto.anmeldung.seite', 'allgemein.abbrechen'],
      texte: ['Öffne die Seite im Browser, melde dich an und gib diesen Code ein:', 'KXRTQPLM', 'Gültig noch etwa 2 Minuten. kerbo prüft selbst, ob du bestätigt hast.'],
      sr: ['Code: K X R T Q P L M'],
      verborgen: ['KXRTQPLM'],
      lage: '',
    },
    { name: 'code pending, 0 s', sicht: anmeldung(0), texte3: 'Gültig noch etwa 1 Minuten. kerbo prüft selbst, ob du bestätigt hast.' },
    { name: 'code pending, 60 s', sicht: anmeldung(60), texte3: 'Gültig noch etwa 1 Minuten. kerbo prüft selbst, ob du bestätigt hast.' },
    { name: 'code expired', sicht: anmeldung(0, 'abgelaufen'), knoepfe: ['konto.anmeldung.neu', 'allgemein.abbrechen'], texte: ['Der Code ist abgelaufen.'] },
    { name: 'code refused', sicht: anmeldung(0, 'abgelehnt'), texte: ['Die Anmeldung wurde im Browser abgelehnt.'] },
    {
      name: 'logged in',
      sicht: sicht({ lage: { letzter_abgleich: 1741940000 } }),
      knoepfe: ['konto.abgleichen', 'abgleich-selbst', 'konto.abmelden'],
      texte: ['anna@example.org', 'Gleicht beim Start, nach jeder Änderung und stündlich ab.'],
      lage: zuletzt,
    },
    { name: 'no address', sicht: sicht({ konto_adresse: null }), texte0: 'Angemeldet', lage: 'Noch nie abgeglichen.' },
    { name: 'running', sicht: sicht({ lage: { laeuft: true, fehler: 'netz' } }), lage: 'Abgleich läuft …' },
    { name: 'failed', sicht: sicht({ lage: { fehler: 'netz', letzter_abgleich: 1 } }), lage: 'Letzter Abgleich nicht gelungen: Dienst nicht erreichbar' },
    { name: 'service code', sicht: sicht({ lage: { fehler: 'dienst_500_intern' } }), lage: 'Letzter Abgleich nicht gelungen: Der Dienst meldet einen Fehler' },
    { name: 'unknown code', sicht: sicht({ lage: { fehler: 'rauch' } }), lage: 'Letzter Abgleich nicht gelungen: Nicht gelungen (rauch)' },
    { name: 'auto sync off', sicht: sicht({ abgleich_selbst: false }), texte1: 'Gleicht nur ab, wenn du «Jetzt abgleichen» wählst.' },
    {
      name: 'damaged state, deletions waiting, items left out',
      sicht: sicht({ lage: { stand_beschaedigt: true, loeschen_wartet: 4 }, offen: [{ pfad: 'A/<b>x</b>.md', code: 'zu_gross' }] }),
      knoepfe: ['konto.abgleichen', 'abgleich-selbst', 'konto.loeschen.ok', 'konto.abmelden'],
      texte: [
        'Der gespeicherte Abgleichstand war beschädigt und wurde beiseitegelegt. Der nächste Abgleich vergleicht alles neu.',
        'anna@example.org',
        'Gleicht beim Start, nach jeder Änderung und stündlich ab.',
        'Auf diesem Gerät fehlen Bausteine: 4. Sollen sie auch im Konto in den Papierkorb?',
        'Nicht abgeglichen',
        'A/<b>x</b>.mdDer Baustein ist zu gross',
      ],
    },
    { name: 'preview protection', sicht: { ...ABGEMELDET, vorschau_bau: true }, formular: true, knoepfe: ['konto.anmelden', 'konto.erstellen', 'konto.schutz.ok'] },
  ];
  for (const fall of faelle) {
    await zeigen(s, fall.sicht);
    const ist = await bild(page);
    assert.equal(ist.bloecke, 1, fall.name);
    if (fall.knoepfe) assert.deepEqual(ist.knoepfe, fall.knoepfe, fall.name);
    if (fall.texte) assert.deepEqual(ist.texte, fall.texte, fall.name);
    if (fall.texte0) assert.equal(ist.texte[0], fall.texte0, fall.name);
    if (fall.texte1) assert.equal(ist.texte[1], fall.texte1, fall.name);
    if (fall.texte3) assert.equal(ist.texte[2], fall.texte3, fall.name);
    if (fall.sr) assert.deepEqual(ist.sr, fall.sr, fall.name);
    if (fall.verborgen) assert.deepEqual(ist.verborgen, fall.verborgen, fall.name);
    if (fall.lage !== undefined) assert.equal(ist.lage, fall.lage, fall.name);
    assert.equal(ist.formular, fall.formular === true, fall.name);
    assert.equal(ist.elemente, 0, `${fall.name}: server texts stay text`);
    if (fall.lage && !fall.knoepfe) assert.equal(ist.texte.filter((t) => t === fall.lage).length, 0, fall.name);
  }
});

seitenTest('polling while a code is pending: a read every 2 s, a redraw only when the minute changes', { kern: () => kontoKern() }, async (s) => {
  let rest = 150;
  s.kern.befehle.konto_sicht = () => {
    rest = Math.max(0, rest - 2);
    return anmeldung(rest);
  };
  const page = await oeffnen(s);
  await page.evaluate(() => {
    globalThis.neuGezeichnet = 0;
    new MutationObserver(() => globalThis.neuGezeichnet++).observe(document.querySelector('#konto .konto-inhalt'), { childList: true });
  });
  const lesen = () => s.kern.aufrufe('konto_sicht').length;
  const anfang = lesen();
  for (let i = 0; i < 40; i++) {
    await s.uhr.runFor(2000);
    await warteBis(() => lesen() === anfang + i + 1);
    await s.bereit('einstellungen');
  }
  // 148 s at the start; 40 reads later 68 s: the shown minutes went 3 → 2 (at 120) → 2 → 1 (at 60) only twice.
  assert.equal(await page.evaluate(() => globalThis.neuGezeichnet), 1, 'from 3 to 2 minutes');
  assert.match((await bild(page)).texte[2], /etwa 2 Minuten/);

  s.kern.befehle.konto_sicht = () => anmeldung(30, 'abgelaufen');
  await s.uhr.runFor(2000);
  await s.bereit('einstellungen');
  const nachAusgang = lesen();
  assert.deepEqual((await bild(page)).texte, ['Der Code ist abgelaufen.']);
  await s.uhr.runFor(20000);
  await s.bereit('einstellungen');
  assert.equal(lesen(), nachAusgang, 'no polling after an outcome');
});

seitenTest('actions: the command, a failure as the code’s text, the focus back on the button', { kern: () => kontoKern() }, async (s) => {
  const page = await oeffnen(s);
  const faelle = [
    { sicht: ABGEMELDET, knopf: 'konto.anmelden', befehl: 'konto_anmelden', fehler: 'zu_viele', meldung: 'Zu viele Anfragen, bitte später erneut' },
    { sicht: ABGEMELDET, knopf: 'konto.anmelden', befehl: 'konto_anmelden', fehler: 'dienst_409_name_belegt', meldung: 'Der Dienst meldet einen Fehler' },
    { sicht: ABGEMELDET, knopf: 'konto.anmelden', befehl: 'konto_anmelden', fehler: 'seltsam', meldung: 'Nicht gelungen (seltsam)' },
    { sicht: ABGEMELDET, knopf: 'konto.erstellen', befehl: 'link_oeffnen', argumente: { url: 'https://kerbo.ch/registrieren' } },
    { sicht: anmeldung(300), knopf: 'konto.anmeldung.seite', befehl: 'link_oeffnen', argumente: { url: 'https://kerbo.ch/geraet' } },
    { sicht: anmeldung(300), knopf: 'allgemein.abbrechen', befehl: 'konto_anmeldung_abbrechen' },
    { sicht: anmeldung(0, 'abgelaufen'), knopf: 'konto.anmeldung.neu', befehl: 'konto_anmelden' },
    { sicht: sicht(), knopf: 'konto.abgleichen', befehl: 'konto_abgleichen' },
    { sicht: sicht({ lage: { loeschen_wartet: 12 } }), knopf: 'konto.loeschen.ok', befehl: 'konto_loeschen_bestaetigen' },
  ];
  for (const fall of faelle) {
    const name = `${fall.knopf} ${JSON.stringify(fall.fehler ?? '')}`;
    await zeigen(s, fall.sicht);
    s.kern.befehle[fall.befehl] = () => {
      if (fall.fehler) throw fall.fehler;
      return null;
    };
    s.kern.protokoll.length = 0;
    await page.click(`#konto [data-kennung="${fall.knopf}"]`);
    await s.bereit('einstellungen');
    assert.deepEqual(s.kern.aufrufe(fall.befehl).map((a) => a.argumente), [fall.argumente ?? {}], name);
    assert.ok(s.kern.aufrufe('konto_sicht').length >= 1, `${name}: read again`);
    const ist = await bild(page);
    assert.equal(ist.fehler, fall.meldung ?? null, name);
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.kennung), fall.knopf, name);
  }
});

seitenTest('logout asks first: Esc and Abbrechen send nothing, the main action logs out', { kern: () => kontoKern(sicht()) }, async (s) => {
  const page = await oeffnen(s);
  const offen = () => page.evaluate(() => document.getElementById('dlg-abmelden').open);
  await page.click('#konto [data-kennung="konto.abmelden"]');
  assert.equal(await offen(), true);
  await page.keyboard.press('Escape');
  assert.equal(await offen(), false);
  await page.click('#konto [data-kennung="konto.abmelden"]');
  await page.click('#dlg-abmelden button[data-wert]');
  assert.equal(await offen(), false);
  await s.bereit('einstellungen');
  assert.deepEqual(s.kern.aufrufe('konto_abmelden'), []);
  s.kern.befehle.konto_abmelden = () => {
    s.kern.sicht = ABGEMELDET;
    throw 'abmelden_offen';
  };
  await page.click('#konto [data-kennung="konto.abmelden"]');
  await page.click('#dlg-abmelden button[type="submit"]');
  await warteBis(() => s.kern.aufrufe('konto_abmelden').length > 0);
  await s.bereit('einstellungen');
  assert.equal(s.kern.aufrufe('konto_abmelden').length, 1);
  const ist = await bild(page);
  assert.equal(ist.fehler, 'Abgemeldet. Der Dienst war nicht erreichbar: Im Konto ist das Gerät noch verbunden. Entferne es dort unter Geräte.');
  assert.deepEqual(ist.knoepfe, ['konto.anmelden', 'konto.erstellen']);
});

seitenTest('first sync: the preview once, its numbers, confirming; a failed preview waits for the retry', { kern: () => kontoKern(sicht({ bestaetigt: false })) }, async (s) => {
  const page = await oeffnen(s);
  await warteBis(() => s.kern.aufrufe('konto_vorschau').length === 1);
  await s.bereit('einstellungen');
  let ist = await bild(page);
  assert.deepEqual(ist.texte, [
    'anna@example.org',
    'Erster Abgleich',
    'Vom Konto auf dieses Gerät: 12. Von diesem Gerät ins Konto: 3. Schon gleich: 40.',
    'Der erste Abgleich überschreibt nichts: Wo beide Seiten eine andere Fassung haben, entsteht ein Konflikt, und du entscheidest.',
    'Auf beiden Seiten verschieden: 2. Diese Bausteine werden zu Konflikten:',
    'Briefe/termin.md',
    'A/<b>.md',
  ]);
  assert.deepEqual(ist.knoepfe, ['konto.erster.ok', 'konto.abmelden']);
  assert.equal(ist.lage, '', 'no sync line before the first sync is confirmed');
  await s.ereignis('konto-geaendert');
  await s.bereit('einstellungen');
  assert.equal(s.kern.aufrufe('konto_vorschau').length, 1, 'a preview in hand is not asked again');

  s.kern.befehle.konto_bestaetigen = () => {
    s.kern.sicht = sicht();
    return null;
  };
  await page.click('#konto [data-kennung="konto.erster.ok"]');
  await s.bereit('einstellungen');
  ist = await bild(page);
  assert.deepEqual(ist.knoepfe, ['konto.abgleichen', 'abgleich-selbst', 'konto.abmelden']);

  s.kern.befehle.konto_vorschau = () => {
    throw 'netz';
  };
  await zeigen(s, sicht({ bestaetigt: false }));
  await warteBis(() => s.kern.aufrufe('konto_vorschau').length === 2);
  await s.bereit('einstellungen');
  ist = await bild(page);
  assert.deepEqual(ist.texte.slice(1), ['Erster Abgleich', 'Vorschau nicht gelungen: Dienst nicht erreichbar']);
  assert.deepEqual(ist.knoepfe, ['konto.erster.neu', 'konto.abmelden']);
  await s.ereignis('konto-geaendert');
  await s.bereit('einstellungen');
  assert.equal(s.kern.aufrufe('konto_vorschau').length, 2, 'no new request by itself after a failure');
  s.kern.befehle.konto_vorschau = () => ({ vom_server: 0, hochladen: 1, gleich: 0, kollisionen: [] });
  await page.click('#konto [data-kennung="konto.erster.neu"]');
  await s.bereit('einstellungen');
  ist = await bild(page);
  assert.equal(s.kern.aufrufe('konto_vorschau').length, 3);
  assert.deepEqual(ist.texte.slice(1, 3), ['Erster Abgleich', 'Vom Konto auf dieses Gerät: 0. Von diesem Gerät ins Konto: 1. Schon gleich: 0.']);
});

seitenTest('conflicts: one comparison at a time, side by side as text; a choice resolves and closes it', { kern: () => kontoKern(sicht({ konflikte: ['A/eins.md', 'B/<zwei>.md'] })) }, async (s) => {
  const page = await oeffnen(s);
  const vergleich = () =>
    page.evaluate(() =>
      [...document.querySelectorAll('#konto .konto-vergleich')].map((v) => ({
        pfad: v.closest('li').querySelector('.pfad').textContent,
        seiten: [...v.querySelectorAll('.konto-seite')].map((x) => [x.querySelector('h4').textContent, x.querySelector('pre').textContent, x.querySelector('pre').tabIndex]),
      })),
    );
  const ist = await page.evaluate(() => ({
    titel: document.querySelector('#konto .konto-kasten h3').textContent,
    gruppen: [...document.querySelectorAll('#konto [role="group"]')].map((g) => [g.getAttribute('aria-label'), [...g.querySelectorAll('button')].map((k) => k.textContent)]),
  }));
  assert.equal(ist.titel, 'Konflikte: 2');
  assert.deepEqual(ist.gruppen, [
    ['Konflikt bei A/eins.md', ['Vergleichen', 'Meine behalten', 'Die aus dem Konto nehmen', 'Beide behalten']],
    ['Konflikt bei B/<zwei>.md', ['Vergleichen', 'Meine behalten', 'Die aus dem Konto nehmen', 'Beide behalten']],
  ]);
  await page.click('#konto [data-kennung="zeigen:A/eins.md"]');
  await s.bereit('einstellungen');
  await page.click('#konto [data-kennung="zeigen:B/<zwei>.md"]');
  await s.bereit('einstellungen');
  assert.deepEqual(await vergleich(), [
    { pfad: 'B/<zwei>.md', seiten: [['Auf diesem Gerät', 'lokal von B/<zwei>.md\n<b>fett</b>', 0], ['Im Konto', 'Konto: B/<zwei>.md', 0]] },
  ]);
  assert.equal(await page.locator('#konto [data-kennung="zeigen:B/<zwei>.md"]').textContent(), 'Vergleich schliessen');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.kennung), 'zeigen:B/<zwei>.md');
  await page.click('#konto [data-kennung="zeigen:B/<zwei>.md"]');
  await s.bereit('einstellungen');
  assert.deepEqual(await vergleich(), []);

  await page.click('#konto [data-kennung="zeigen:A/eins.md"]');
  await s.bereit('einstellungen');
  s.kern.befehle.konto_konflikt_loesen = ({ pfad }) => {
    s.kern.sicht = sicht({ konflikte: s.kern.sicht.konflikte.filter((p) => p !== pfad) });
    return null;
  };
  await page.click('#konto [data-kennung="beide:A/eins.md"]');
  await s.bereit('einstellungen');
  assert.deepEqual(s.kern.aufrufe('konto_konflikt_loesen').map((a) => a.argumente), [{ pfad: 'A/eins.md', wahl: 'beide' }]);
  assert.deepEqual(await vergleich(), []);
  for (const [wahl, code, meldung] of [['meine', 'konflikt', 'Konflikt mit der Fassung im Konto'], ['server', 'ziel_belegt', 'Am Ziel liegt auf diesem Gerät schon eine andere Datei']]) {
    s.kern.befehle.konto_konflikt_loesen = () => {
      throw code;
    };
    await page.click(`#konto [data-kennung="${wahl}:B/<zwei>.md"]`);
    await s.bereit('einstellungen');
    assert.equal((await bild(page)).fehler, meldung);
  }
  assert.deepEqual(s.kern.aufrufe('konto_konflikt_loesen').slice(1).map((a) => a.argumente.wahl), ['meine', 'server']);
});

seitenTest('the automatic-sync switch writes the whole settings record with the flag flipped', { kern: () => kontoKern(sicht()) }, async (s) => {
  const page = await oeffnen(s);
  await page.click('#abgleich-selbst');
  await s.bereit('einstellungen');
  const geschrieben = s.kern.aufrufe('einstellungen_schreiben').map((a) => a.argumente.werte);
  assert.deepEqual(geschrieben, [{
    basisordner: null, tastenkombination: 'CommandOrControl+Shift+Space', autostart: false, thema: 'system', sprache: 'system',
    protokoll: null, warten_ms: 200, erster_start_erledigt: true, abgleich_selbst: false, aktualisierung: 'taeglich',
  }]);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'abgleich-selbst');
  s.kern.befehle.einstellungen_schreiben = () => {
    throw 'Einstellungen nicht gespeichert';
  };
  await page.click('#abgleich-selbst');
  await s.bereit('einstellungen');
  assert.equal((await bild(page)).fehler, 'Einstellungen nicht gespeichert');
});

seitenTest('the account switch and the settings page write through one chain', { kern: () => kontoKern(sicht()) }, async (s) => {
  const page = await oeffnen(s);
  const schreiben = s.kern.befehle.einstellungen_schreiben;
  const offen = [];
  s.kern.befehle.einstellungen_schreiben = (a) => new Promise((fertig) => offen.push(() => fertig(schreiben(a))));
  await page.click('#autostart');
  await warteBis(() => offen.length === 1);
  await page.click('#abgleich-selbst');
  await page.check('input[name="update"][value="woechentlich"]');
  for (let n = 1; n <= 3; n++) {
    await warteBis(() => offen.length === n);
    offen[n - 1]();
  }
  await s.bereit('einstellungen');
  assert.deepEqual(
    s.kern.aufrufe('einstellungen_schreiben').map((a) => [a.argumente.werte.autostart, a.argumente.werte.abgleich_selbst, a.argumente.werte.aktualisierung]),
    [
      [true, true, 'taeglich'],
      [true, false, 'taeglich'],
      [true, false, 'woechentlich'],
    ],
  );
});

seitenTest('the preview-protection form keeps typed text across redraws and never submits itself', { kern: () => kontoKern({ ...anmeldung(130), vorschau_bau: true }) }, async (s) => {
  const page = await oeffnen(s);
  const adresse = page.url();
  await page.fill('#schutz-name', 'anna');
  await page.fill('#schutz-kennwort', 'geheim');
  await zeigen(s, { ...anmeldung(50), vorschau_bau: true });
  assert.deepEqual([await page.inputValue('#schutz-name'), await page.inputValue('#schutz-kennwort')], ['anna', 'geheim']);
  s.kern.befehle.konto_schutz_setzen = () => {
    throw 'nicht_vorgesehen';
  };
  await page.press('#schutz-kennwort', 'Enter');
  await s.bereit('einstellungen');
  assert.deepEqual(s.kern.aufrufe('konto_schutz_setzen').map((a) => a.argumente), [{ name: 'anna', kennwort: 'geheim' }]);
  assert.equal((await bild(page)).fehler, 'Nicht gelungen (nicht_vorgesehen)');
  s.kern.befehle.konto_schutz_setzen = () => null;
  await page.click('#konto [data-kennung="konto.schutz.ok"]');
  await s.bereit('einstellungen');
  const ist = await bild(page);
  assert.deepEqual([ist.fehler, ist.erfolg], [null, 'Zugang für die Vorschau gesetzt.']);
  assert.deepEqual([await page.inputValue('#schutz-name'), await page.inputValue('#schutz-kennwort')], ['anna', '']);
  assert.equal(page.url(), adresse);
  const typ = await page.evaluate(() => [document.getElementById('schutz-kennwort').type, JSON.stringify(localStorage), JSON.stringify(sessionStorage)]);
  assert.deepEqual(typ, ['password', '{}', '{}']);
});

seitenTest('the focus stays on its element when the content is redrawn', { kern: () => kontoKern(sicht()) }, async (s) => {
  const page = await oeffnen(s);
  await page.focus('#konto [data-kennung="konto.abgleichen"]');
  await zeigen(s, sicht({ lage: { laeuft: true } }));
  assert.equal(await page.evaluate(() => document.activeElement.dataset.kennung), 'konto.abgleichen');
  await page.focus('#abgleich-selbst');
  await zeigen(s, ABGEMELDET);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.kennung), 'konto.anmelden', 'a vanished element leaves the focus on the first one');
});
