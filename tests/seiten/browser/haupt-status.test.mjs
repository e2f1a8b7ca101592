// The main window's status and messages: the detection switch and the status band with its entries in their
// order, the announcements, the account and update hints, the hints of the typing engine, the message system with
// its counters, times, Esc and focus, and the report of a front-matter rewrite.
import assert from 'node:assert/strict';
import { WirtKern, seitenTest, warteBis } from '../harness.mjs';
import { antwort, fehler, hauptOeffnen, kern, md, meldungsStand, ticken } from './haupt-hilfe.mjs';

const skip = WirtKern.fehlt();

const status = (mehr = {}) => ({
  version: '0.2.0',
  pilot: false,
  protokoll: false,
  protokoll_datei: '',
  pause: false,
  basis: '/Users/anna/kerbo',
  basis_aus_umgebung: false,
  basis_fehler: null,
  bedienungshilfen: true,
  eingabeueberwachung: true,
  sichere_eingabe: null,
  plattform_unterstuetzt: true,
  ...mehr,
});

const statusStand = (page) =>
  page.evaluate(() => {
    const s = document.getElementById('erkennung');
    return {
      schalter: `${document.getElementById('erkennung-text').textContent} ${s.getAttribute('aria-checked')}${s.classList.contains('erkennung-warn') ? ' warn' : ''}`,
      grund: document.getElementById('erkennung-grund').textContent,
      band: document.getElementById('statusband').hidden
        ? []
        : [...document.getElementById('statusband').children].map((e) => {
            const art = e.classList.contains('hinweis-warn') ? 'warn' : e.classList.contains('hinweis-info') ? 'info' : 'pille';
            const knoepfe = [...e.querySelectorAll('button')].map((k) => `[${k.textContent}]`);
            return [`${art}: ${e.querySelector('.band-text')?.textContent ?? e.textContent}`, ...knoepfe].join(' ');
          }),
    };
  });

seitenTest('the switch and the band follow the status; the entries keep their order', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s);
  assert.deepEqual(await statusStand(page), { schalter: 'Erkennung aktiv true', grund: '', band: [] });
  const freigabe =
    'kerbo braucht in den Systemeinstellungen die Freigabe für Eingabeüberwachung und Bedienungshilfen. Bis dahin erkennt es keine Kürzel.';
  const faelle = [
    { status: { pause: true }, schalter: 'Erkennung pausiert false warn', grund: '', band: [] },
    {
      status: { plattform_unterstuetzt: false, eingabeueberwachung: false },
      schalter: 'Erkennung aus true warn',
      grund: 'Die Erkennung ist auf diesem System noch nicht verfügbar.',
      band: ['warn: Die Erkennung ist auf diesem System noch nicht verfügbar.'],
    },
    {
      status: { basis_fehler: 'Basisordner fehlt: /Users/anna/kerbo (/Users/anna/kerbo)' },
      schalter: 'Erkennung aus true warn',
      grund: 'Basisordner fehlt',
      band: ['warn: Basisordner fehlt: ~/kerbo (~/kerbo)'],
    },
    {
      status: { eingabeueberwachung: false, bedienungshilfen: false },
      schalter: 'Erkennung aus true warn',
      grund: 'Freigabe fehlt',
      band: [`warn: ${freigabe} [Eingabeüberwachung öffnen] [Bedienungshilfen öffnen]`],
    },
    {
      status: { bedienungshilfen: false },
      schalter: 'Erkennung aus true warn',
      grund: 'Freigabe fehlt',
      band: [
        'warn: kerbo braucht in den Systemeinstellungen die Freigabe für Bedienungshilfen. Bis dahin erkennt es keine Kürzel. [Bedienungshilfen öffnen]',
      ],
    },
    {
      status: { sichere_eingabe: { programm: 'Terminal', hinweis: 'Schliesse das Passwortfeld.' } },
      schalter: 'Erkennung gesperrt true warn',
      grund: 'Sichere Eingabe aktiv',
      band: ['warn: Sichere Eingabe aktiv (Terminal): kerbo erkennt gerade keine Kürzel. Schliesse das Passwortfeld.'],
    },
    { status: { pilot: true, protokoll: false }, schalter: 'Erkennung aktiv true', grund: '', band: [] },
    { status: { pilot: true, protokoll: true }, schalter: 'Erkennung aktiv true', grund: '', band: ['pille: Pilot: Protokoll an'] },
    {
      status: {
        pause: true,
        plattform_unterstuetzt: false,
        basis_fehler: 'weg',
        sichere_eingabe: { programm: 'x', hinweis: 'y' },
        pilot: true,
        protokoll: true,
      },
      schalter: 'Erkennung pausiert false warn',
      grund: 'Die Erkennung ist auf diesem System noch nicht verfügbar.',
      band: [
        'warn: Die Erkennung ist auf diesem System noch nicht verfügbar.',
        'warn: weg',
        'warn: Sichere Eingabe aktiv (x): kerbo erkennt gerade keine Kürzel. y',
        'pille: Pilot: Protokoll an',
      ],
    },
    { status: {}, schalter: 'Erkennung aktiv true', grund: '', band: [] },
  ];
  for (const fall of faelle) {
    await s.ereignis('status-geaendert', status(fall.status));
    const { status: _, ...soll } = fall;
    assert.deepEqual(await statusStand(page), soll, JSON.stringify(fall.status));
  }
  await s.ereignis('status-geaendert', status({ bedienungshilfen: false }));
  await page.getByRole('button', { name: 'Bedienungshilfen öffnen' }).click();
  await s.bereit('haupt');
  assert.deepEqual(s.kern.aufrufe('systemeinstellungen_oeffnen'), [{ bereich: 'bedienungshilfen' }]);
  assert.equal((await meldungsStand(page)).fenster.length, 1, 'the core’s refusal becomes a warning');
});

seitenTest('screen readers hear the problems only when they change, not the first status', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s);
  const ansage = () => page.locator('#status-meldung').textContent();
  const faelle = [
    [{ basis_fehler: 'x' }, 'Status: Basisordner fehlt.'],
    [{ basis_fehler: 'y', pause: true }, ''],
    [{ basis_fehler: 'x', eingabeueberwachung: false, sichere_eingabe: { programm: 'p', hinweis: 'h' } }, 'Status: Basisordner fehlt, Freigabe fehlt, Sichere Eingabe aktiv.'],
    [{}, 'Status: Erkennung aktiv, alles in Ordnung.'],
    [{ pilot: true, protokoll: true }, ''],
  ];
  assert.equal(await ansage(), '', 'the first status only records');
  for (const [mehr, soll] of faelle) {
    await page.evaluate(() => (document.getElementById('status-meldung').textContent = ''));
    await s.ereignis('status-geaendert', status(mehr));
    assert.equal(await ansage(), soll, JSON.stringify(mehr));
  }
});

seitenTest('the detection switch pauses and resumes through the core', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s);
  const schalter = page.locator('#erkennung');
  await schalter.click();
  await s.bereit('haupt');
  assert.equal((await statusStand(page)).schalter, 'Erkennung pausiert false warn');
  await schalter.click();
  await s.bereit('haupt');
  assert.equal((await statusStand(page)).schalter, 'Erkennung aktiv true');
  assert.deepEqual(s.kern.aufrufe('pause_setzen'), [{ pause: true }, { pause: false }]);
});

let konto = null;
const kontoKern = kern({ konto_sicht: () => (konto instanceof Error ? fehler(konto.message) : antwort(konto)) });

seitenTest('account hints: first sync, automatic sync off, conflicts; each opens the settings', { skip, kern: kontoKern }, async (s) => {
  konto = { angemeldet: false, bestaetigt: false, konflikte: [], abgleich_selbst: false };
  const page = await hauptOeffnen(s);
  const oeffnen = '[Konto öffnen]';
  const faelle = [
    [{ angemeldet: false, bestaetigt: false, konflikte: ['a'], abgleich_selbst: false }, []],
    [
      { angemeldet: true, bestaetigt: false, konflikte: [], abgleich_selbst: false },
      [`warn: Dein Konto ist verbunden. Prüfe die Vorschau und starte den ersten Abgleich. ${oeffnen}`],
    ],
    [
      { angemeldet: true, bestaetigt: true, konflikte: [], abgleich_selbst: false },
      [`info: Der automatische Abgleich ist aus: kerbo gleicht nur ab, wenn du es im Konto auslöst. ${oeffnen}`],
    ],
    [
      { angemeldet: true, bestaetigt: true, konflikte: ['a.md', 'b.md'], abgleich_selbst: true },
      [`warn: Konflikte beim Abgleich: 2. Entscheide im Konto, welche Fassung gilt. ${oeffnen}`],
    ],
    [{ angemeldet: true, bestaetigt: true, konflikte: [], abgleich_selbst: true }, []],
    [new Error('kein Konto'), []],
  ];
  for (const [sicht, band] of faelle) {
    konto = sicht;
    await s.ereignis('konto-geaendert');
    await s.bereit('haupt');
    assert.deepEqual((await statusStand(page)).band, band, JSON.stringify(sicht));
  }
  konto = { angemeldet: true, bestaetigt: false, konflikte: [], abgleich_selbst: true };
  await s.ereignis('konto-geaendert');
  await s.bereit('haupt');
  await page.getByRole('button', { name: 'Konto öffnen' }).click();
  await s.bereit('haupt');
  assert.deepEqual(s.kern.aufrufe('fenster_oeffnen'), [{ name: 'einstellungen' }]);
  // The settings window opened here is checked with the others at the end: its start must have settled.
  await warteBis(() => s.seite('einstellungen') !== undefined);
  await s.bereit('einstellungen');
});

let installieren = null;
const updateKern = kern({
  aktualisierung_bereit: () => antwort('0.3.0'),
  aktualisierung_installieren: () => installieren(),
});

seitenTest('a waiting update: later, again on the next event, installing, gone or failed', { skip, kern: updateKern }, async (s) => {
  const page = await hauptOeffnen(s);
  const band = async () => (await statusStand(page)).band;
  const bereit = (v) => [`info: kerbo ${v} ist bereit zur Installation. [Jetzt installieren] [Später]`];
  assert.deepEqual(await band(), bereit('0.3.0'));
  await page.getByRole('button', { name: 'Später' }).click();
  assert.deepEqual(await band(), []);
  await s.ereignis('aktualisierung-bereit', '0.3.1');
  assert.deepEqual(await band(), bereit('0.3.1'));

  let loesen;
  installieren = () => new Promise((fertig) => (loesen = fertig));
  await page.getByRole('button', { name: 'Jetzt installieren' }).click();
  await page.waitForFunction(() => document.getElementById('statusband').textContent.includes('installiert'));
  assert.deepEqual(await band(), ['info: Neue Fassung wird installiert …']);
  loesen(antwort(false));
  await s.bereit('haupt');
  assert.deepEqual(await band(), [], 'nothing to install any more');
  assert.deepEqual((await meldungsStand(page)).fenster, []);

  await s.ereignis('aktualisierung-bereit', '0.3.2');
  installieren = () => fehler('Die Signatur passt nicht.');
  await page.getByRole('button', { name: 'Jetzt installieren' }).click();
  await s.bereit('haupt');
  assert.deepEqual(await band(), bereit('0.3.2'));
  assert.deepEqual((await meldungsStand(page)).fenster, ['warn: Die Signatur passt nicht.']);
  await s.ereignis('aktualisierung-bereit', '');
  assert.deepEqual(await band(), []);
  assert.equal(s.kern.aufrufe('aktualisierung_installieren').length, 2);
});

const hinweis = (grund, titel = 'Termin', makro = '{input:Name') => ({ art: 'makrofehler', titel, makro, grund });

seitenTest('macro errors merge with a counter; Esc closes the newest and logs its count', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s);
  for (const h of [hinweis('offen'), hinweis('offen'), hinweis('offen'), hinweis('leer'), 'makrofehler', { art: 'anderes' }]) {
    await s.ereignis('ausloesung-hinweis', h);
  }
  assert.deepEqual((await meldungsStand(page)).fenster, [
    'warn 3×: Baustein «Termin» nicht eingesetzt: {input:Name, offen',
    'warn: Baustein «Termin» nicht eingesetzt: {input:Name, leer',
    'warn: Ein Baustein wurde wegen eines Fehlers in seinen Makros nicht eingesetzt.',
  ]);
  assert.equal(await page.locator('.meldung code').first().textContent(), '{input:Name', 'the macro in code style');
  assert.equal(await page.locator('.meldung .sr-nur').first().textContent(), '3-mal');
  await ticken(s, 60000);
  assert.equal((await meldungsStand(page)).fenster.length, 3, 'warnings stay');
  await page.locator('#filter').focus();
  await page.keyboard.press('Escape');
  assert.equal((await meldungsStand(page)).fenster.length, 3, 'Esc in the filter closes nothing');
  await page.locator('#neue-gruppe').focus();
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await page.locator('.meldung-zu').click();
  await warteBis(() => s.kern.aufrufe('meldung_protokollieren').length >= 3);
  await s.bereit('haupt');
  assert.deepEqual((await meldungsStand(page)).fenster, []);
  assert.deepEqual(s.kern.aufrufe('meldung_protokollieren'), [
    { art: 'makrofehler', titel: '', zaehler: 1, weg: 'esc' },
    { art: 'makrofehler', titel: 'Termin', zaehler: 1, weg: 'esc' },
    { art: 'makrofehler', titel: 'Termin', zaehler: 3, weg: 'schliessen' },
  ]);
  await s.ereignis('ausloesung-hinweis', hinweis('offen'));
  assert.deepEqual((await meldungsStand(page)).fenster, ['warn: Baustein «Termin» nicht eingesetzt: {input:Name, offen'], 'the counter starts again');
});

seitenTest('a success message goes 8 s after it last came, without a log line', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s);
  const melden = (text, art) => page.evaluate(async ([t, a]) => (await import('./js/haupt.js')).melden(t, a), [text, art]);
  await melden('Gespeichert', 'ok');
  await ticken(s, 6000);
  await melden('Gespeichert', 'ok');
  await ticken(s, 7900);
  assert.deepEqual((await meldungsStand(page)).fenster, ['ok 2×: Gespeichert']);
  await ticken(s, 100);
  assert.deepEqual((await meldungsStand(page)).fenster, []);
  assert.equal(await page.locator('#meldung-bereich').isHidden(), true);
  assert.deepEqual(s.kern.aufrufe('meldung_protokollieren'), []);
});

seitenTest('closing a message puts the focus somewhere sensible', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, { 'Allgemein/a.md': md({ titel: 'A', inhalt: 'a' }) });
  const melden = (text) => page.evaluate(async (t) => (await import('./js/haupt.js')).melden(t), text);
  const fokus = () =>
    page.evaluate(() => {
      const f = document.activeElement;
      return f.closest('.meldung') ? `schliessen ${f.closest('.meldung').querySelector('.meldung-text').textContent}` : f.id || f.dataset.gruppe;
    });
  await page.locator('#neue-gruppe').focus();
  await melden('eins');
  await melden('zwei');
  await melden('drei');
  await page.locator('.meldung-zu').nth(1).focus();
  const schritte = [
    ['Enter', 'schliessen drei', 'the next one in the region'],
    ['Enter', 'schliessen eins', 'else the previous one'],
    ['Enter', 'neue-gruppe', 'else where the focus was when it came'],
  ];
  for (const [taste, soll, warum] of schritte) {
    await page.keyboard.press(taste);
    assert.equal(await fokus(), soll, warum);
  }
  await melden('vier');
  await melden('fünf');
  await page.locator('#meldung-bereich').focus();
  await page.keyboard.press('Escape');
  assert.equal(await fokus(), 'meldung-bereich', 'the focus stays on the region while a message remains');
  await page.locator('#neue-gruppe').evaluate((k) => k.remove());
  await page.keyboard.press('Escape');
  assert.equal(await fokus(), 'Allgemein', 'the remembered element is gone: the chosen group');
  await page.locator('#dlg-gruppe').evaluate((d) => d.showModal());
  await melden('sechs');
  await page.keyboard.press('Escape');
  assert.deepEqual((await meldungsStand(page)).fenster, ['warn: sechs'], 'Esc with an open dialog closes the dialog only');
});

seitenTest('a missing permission opens its dialog once, for the area the status names', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s);
  const faelle = [
    [status(), 'eingabeueberwachung', 'kerbo braucht die Freigabe Eingabeüberwachung'],
    [status({ bedienungshilfen: false }), 'bedienungshilfen', 'kerbo braucht die Freigabe Bedienungshilfen'],
    [status({ bedienungshilfen: false, eingabeueberwachung: false }), 'eingabeueberwachung', 'kerbo braucht die Freigabe Eingabeüberwachung'],
  ];
  for (const [st, bereich, titel] of faelle) {
    await s.ereignis('status-geaendert', st);
    await s.ereignis('ausloesung-hinweis', { art: 'freigabe-fehlt', titel: 'x', makro: null, grund: null });
    await s.ereignis('ausloesung-hinweis', 'freigabe-fehlt');
    assert.equal(await page.locator('#dlg-freigabe-titel').textContent(), titel);
    assert.match(await page.locator('#dlg-freigabe-pfad').textContent(), /^Systemeinstellungen › Datenschutz & Sicherheit › /);
    await page.getByRole('button', { name: 'Systemeinstellungen öffnen' }).click();
    await s.bereit('haupt');
    assert.deepEqual(s.kern.aufrufe('systemeinstellungen_oeffnen').at(-1), { bereich });
    assert.equal(await page.locator('#dlg-freigabe').evaluate((d) => d.open), false);
  }
  assert.equal(s.kern.aufrufe('systemeinstellungen_oeffnen').length, 3, 'a second hint while the dialog is open opens nothing');
  await s.ereignis('ausloesung-hinweis', 'freigabe-fehlt');
  await page.getByRole('button', { name: 'Später' }).click();
  assert.equal(s.kern.aufrufe('systemeinstellungen_oeffnen').length, 3);
});

const BERICHTE = [
  {
    name: 'one file rewritten, with a backup',
    bericht: {
      sicherung: '/heim/anna/backups/kerbo-20250314-093000',
      dateien: [
        { datei: 'Briefe/gruss.md', status: 'umgeschrieben', hinweis: 'titel→title' },
        { datei: 'Briefe/termin.md', status: 'unverändert', hinweis: '' },
        { datei: 'Briefe/kaputt.md', status: 'fehler', hinweis: 'nicht lesbar' },
      ],
      fehler: null,
    },
    texte: [
      'kerbo hat in einer Datei die Kopfzeilen titel, kuerzel und aktiv in title, shortcut und active umbenannt.',
      'Vorher wurde der ganze Basisordner gesichert: /heim/anna/backups/kerbo-20250314-093000',
    ],
    zeilen: ['Briefe/gruss.md Umgeschrieben titel→title', 'Briefe/termin.md Unverändert', 'Briefe/kaputt.md Fehler nicht lesbar'],
    schliessen: 'Enter',
  },
  {
    name: 'two files, no backup, an error',
    bericht: {
      sicherung: null,
      dateien: [
        { datei: 'a/x.md', status: 'umgeschrieben', hinweis: '' },
        { datei: 'a/y.md', status: 'umgeschrieben', hinweis: '' },
        { datei: 'a/z.md', status: 'seltsam', hinweis: '' },
      ],
      fehler: 'Sicherung fehlgeschlagen',
    },
    texte: [
      'kerbo hat in 2 Dateien die Kopfzeilen titel, kuerzel und aktiv in title, shortcut und active umbenannt.',
      'Es wurde keine Sicherung angelegt.',
      'Sicherung fehlgeschlagen',
    ],
    zeilen: ['a/x.md Umgeschrieben', 'a/y.md Umgeschrieben', 'a/z.md Unverändert'],
    schliessen: 'Escape',
  },
];

for (const fall of BERICHTE) {
  seitenTest(`the rewrite report: ${fall.name}; closing acknowledges it`, { skip, kern: kern({ umschreibung_bericht: () => antwort(fall.bericht) }) }, async (s) => {
    const page = await hauptOeffnen(s);
    const dialog = page.locator('#dlg-umschreibung');
    assert.equal(await dialog.evaluate((d) => d.open), true);
    const inhalt = await page.evaluate(() => ({
      texte: [...document.querySelectorAll('#umschreibung-inhalt > p')].map((p) => p.textContent.replace(';kerbo', 'kerbo')),
      zeilen: [...document.querySelectorAll('#umschreibung-inhalt li')].map((li) =>
        [...li.children].map((e) => e.textContent).join(' '),
      ),
    }));
    assert.deepEqual(inhalt, { texte: fall.texte, zeilen: fall.zeilen });
    assert.deepEqual(s.kern.aufrufe('umschreibung_quittieren'), []);
    await page.keyboard.press(fall.schliessen);
    await warteBis(() => s.kern.aufrufe('umschreibung_quittieren').length > 0);
    await s.bereit('haupt');
    assert.equal(await dialog.evaluate((d) => d.open), false);
    assert.equal(s.kern.aufrufe('umschreibung_quittieren').length, 1);
  });
}

seitenTest('no report from the core, no dialog; the start asks in the prescribed order', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s);
  assert.equal(await page.locator('#dlg-umschreibung').evaluate((d) => d.open), false);
  const namen = s.kern.protokoll.map((a) => a.name).filter((n) => n !== 'meldung_protokollieren');
  assert.deepEqual(namen.slice(0, 2), ['sprache_wirksam', 'einstellungen_lesen']);
  const erste = (n) => namen.indexOf(n);
  for (const [vor, nach] of [
    ['einstellungen_lesen', 'aktualisierung_bereit'],
    ['aktualisierung_bereit', 'bausteine_liste'],
    ['bausteine_liste', 'status'],
    ['status', 'umschreibung_bericht'],
    ['bausteine_liste', 'symbole_sicht'],
    ['status', 'konto_sicht'],
  ]) {
    assert.ok(erste(vor) >= 0 && erste(vor) < erste(nach), `${vor} before ${nach}: ${namen}`);
  }
});
