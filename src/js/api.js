// The pages' only door to the core: commands, events and the page's own window, over the bridge that the program
// puts into every page before its scripts run. Outside the program the pages run on sample data, but only when the
// address asks for it with the parameter "beispiel".

const parameter = new URLSearchParams(globalThis.location?.search ?? '');

function bruecke() {
  const b = globalThis.kerboBruecke;
  return b && typeof b.invoke === 'function' ? b : null;
}

export function mitApp() {
  return bruecke() !== null;
}

// Sample data only on explicit request: inside the program a missing bridge must never turn edits into fake
// answers that silently go nowhere.
export function beispielModus() {
  return !mitApp() && parameter.has('beispiel');
}

// What a command fails with when the page has no bridge: no text of its own, so the pages show their table's text
// for an unknown error.
export const KEINE_BRUECKE = Object.freeze({ code: 'keine_bruecke' });

let brueckeFehltGemeldet = false;
function ohneBruecke() {
  if (!brueckeFehltGemeldet) {
    brueckeFehltGemeldet = true;
    console.warn('kerbo: keine Verbindung zum Programm; Beispieldaten gibt es mit ?beispiel in der Adresse.');
  }
}

export function invoke(befehl, argumente = {}) {
  const b = bruecke();
  if (b) return b.invoke(befehl, argumente);
  if (beispielModus()) return beispiel().befehl(befehl, argumente);
  ohneBruecke();
  return Promise.reject(KEINE_BRUECKE);
}

export function listen(ereignis, rueckruf) {
  const b = bruecke();
  if (b) return b.listen(ereignis, rueckruf);
  if (beispielModus()) return Promise.resolve(beispiel().hoeren(ereignis, rueckruf));
  ohneBruecke();
  return Promise.resolve(() => {});
}

function fenster(vorgang) {
  const b = bruecke();
  if (!b) return Promise.resolve();
  return b.fenster[vorgang]();
}

export function fensterVerbergen() {
  return fenster('verbergen');
}
export function fensterSchliessen() {
  return fenster('schliessen');
}
export function fensterFokus() {
  return fenster('fokussieren');
}
// Starts moving the window with the pressed mouse button (the frameless search window's header).
export function fensterZiehen() {
  return fenster('ziehen');
}
// Tells the program that the page has drawn what this opening shows and placed its focus: keys the user typed
// while the window was being opened come now. A host that does not know the word changes nothing.
export function fensterBereit() {
  return fenster('bereit').catch(() => {});
}

// ---- Sample mode ----------------------------------------------------------------------------------------------

let beispiel_ = null;
function beispiel() {
  beispiel_ ??= beispielAnlegen(parameter);
  return beispiel_;
}

const kopie = (wert) => (wert === undefined ? null : structuredClone(wert));

function beispielAnlegen(p) {
  const beispielArt = p.get('beispiel');
  const kontoArt = p.get('konto');
  const basis = '/home/anna/kerbo';
  const hoerer = new Map();

  const b = (gruppe, datei, titel, kuerzel, inhalt, aktiv = true) => ({
    id: `${gruppe}/${datei}`,
    gruppe,
    titel,
    kuerzel,
    aktiv,
    schreibung: 'sensitive',
    typ: 'plain',
    ausloesung: 'immediate',
    inhalt,
    pfad: `${basis}/${gruppe}/${datei}`,
  });

  const d = {
    gruppen: ['Allgemein', 'Briefe', 'Support'],
    bausteine: [
      b('Allgemein', 'gruss.md', 'Gruss', ';mfg', 'Freundliche Grüsse\nAnna Muster'),
      b('Allgemein', 'adresse.md', 'Adresse', ';adr', 'Musterweg 4\n8000 Zürich'),
      b('Allgemein', 'datum.md', 'Datum heute', ';dat', '{date:dd.MM.yyyy}'),
      b('Briefe', 'termin.md', 'Terminbestätigung', ';ter', 'Guten Tag {input:Name}\n\nGerne bestätige ich den Termin.'),
      b('Briefe', 'absage.md', 'Absage', ';ab', 'Leider muss ich absagen.', false),
      b('Support', 'danke.md', 'Danke für die Meldung', ';dank', 'Danke für deine Meldung, wir schauen sie an.'),
      b('Support', 'ticket.md', 'Ticketnummer', ';t', 'Ticket {input:Nummer}'),
    ],
    einstellungen: {
      basisordner: null,
      tastenkombination: 'CommandOrControl+Shift+Space',
      autostart: true,
      thema: ['hell', 'dunkel'].includes(p.get('thema')) ? p.get('thema') : 'system',
      protokoll: null,
      warten_ms: 200,
      erster_start_erledigt: true,
      sprache: 'system',
      abgleich_selbst: true,
      aktualisierung: 'taeglich',
    },
    pause: false,
    basisFehler: null,
    umschreibung: null,
    update: null,
    konto: null,
  };
  if (beispielArt === 'leer') d.gruppen.push('Neu');
  if (beispielArt === 'probleme') d.basisFehler = `Basisordner fehlt: ${basis}`;
  if (beispielArt === 'update') d.update = '0.3.0';
  if (beispielArt === 'umschreibung') {
    d.umschreibung = {
      sicherung: '/home/anna/.config/kerbo/backups/kerbo-20250314-093000',
      dateien: [
        { datei: 'Allgemein/gruss.md', status: 'umgeschrieben', hinweis: 'titel→title, kuerzel→shortcut' },
        { datei: 'Briefe/termin.md', status: 'unverändert', hinweis: '' },
      ],
      fehler: null,
    };
  }
  const angemeldet = kontoArt !== 'abgemeldet';
  d.konto = {
    angemeldet,
    konto_adresse: angemeldet ? 'anna@example.org' : null,
    bestaetigt: kontoArt !== 'erster',
    konflikte: kontoArt === 'konflikt' ? ['Briefe/termin.md'] : [],
    offen: [],
    lage: { laeuft: false, letzter_abgleich: 1741940000, fehler: null, loeschen_wartet: null, stand_beschaedigt: false },
    anmeldung: kontoArt === 'code' ? { benutzercode: 'KXRT-4QPL', rest_sek: 600, ausgang: null } : null,
    vorschau_bau: p.get('bau') === 'vorschau',
    seite_geraet: 'https://konto.example.org/geraet',
    abgleich_selbst: true,
  };
  if (!angemeldet) Object.assign(d.konto, { konflikte: [], lage: { ...d.konto.lage, letzter_abgleich: null } });

  function senden(ereignis, payload = null) {
    for (const rueckruf of hoerer.get(ereignis) ?? []) setTimeout(() => rueckruf({ event: ereignis, payload }), 0);
  }

  const codes = ['de', 'fr', 'it', 'en'];
  const systemSprache = () => {
    const s = (globalThis.navigator?.language ?? '').slice(0, 2).toLowerCase();
    return codes.includes(s) ? s : 'en';
  };
  const spracheWirksam = () =>
    codes.includes(d.einstellungen.sprache) ? d.einstellungen.sprache : systemSprache();

  const status = () => ({
    version: '0.2.0',
    pilot: false,
    protokoll: d.einstellungen.protokoll === true,
    protokoll_datei: '/home/anna/.local/state/kerbo/logs/kerbo.log',
    pause: d.pause,
    basis: d.einstellungen.basisordner ?? basis,
    basis_aus_umgebung: false,
    basis_fehler: d.basisFehler,
    bedienungshilfen: beispielArt !== 'probleme',
    eingabeueberwachung: beispielArt !== 'probleme',
    sichere_eingabe: beispielArt === 'probleme' ? { programm: 'Terminal', hinweis: 'Sichere Eingabe ist an.' } : null,
    plattform_unterstuetzt: true,
  });

  function konflikte(liste) {
    const aktive = liste.filter((x) => x.aktiv && x.kuerzel);
    const gefunden = [];
    for (const [i, x] of aktive.entries()) {
      for (const y of aktive.slice(i + 1)) {
        if (x.kuerzel === y.kuerzel) {
          gefunden.push({ art: 'doppelt', kuerzel: [x.kuerzel], ids: [x.id, y.id], text: `Kürzel doppelt: ${x.kuerzel}` });
        } else if (x.kuerzel.startsWith(y.kuerzel) || y.kuerzel.startsWith(x.kuerzel)) {
          const [kurz, lang] = x.kuerzel.length < y.kuerzel.length ? [x, y] : [y, x];
          gefunden.push({
            art: 'praefix',
            kuerzel: [kurz.kuerzel, lang.kuerzel],
            ids: [kurz.id, lang.id],
            text: `${kurz.kuerzel} ist der Anfang von ${lang.kuerzel}`,
          });
        }
      }
    }
    return gefunden;
  }

  function dateiText(e) {
    const zeilen = ['---', `title: ${e.titel}`];
    if (e.kuerzel) zeilen.push(`shortcut: ${e.kuerzel}`);
    zeilen.push(`active: ${e.aktiv}`);
    if ((e.schreibung ?? 'sensitive') !== 'sensitive') zeilen.push(`case: ${e.schreibung}`);
    if ((e.ausloesung ?? 'immediate') !== 'immediate') zeilen.push(`expand: ${e.ausloesung}`);
    zeilen.push('---', e.inhalt ?? '');
    return zeilen.join('\n');
  }

  const antworten = {
    bausteine_liste: () => ({
      basis: d.einstellungen.basisordner ?? basis,
      gruppen: d.basisFehler ? [] : d.gruppen,
      bausteine: d.basisFehler ? [] : d.bausteine,
      konflikte: d.basisFehler ? [] : konflikte(d.bausteine),
      fehler: d.basisFehler,
    }),
    baustein_speichern: ({ eingabe }) => {
      const alt = d.bausteine.find((x) => x.id === eingabe.id);
      let id = alt?.id;
      if (!alt) {
        const stamm = (eingabe.titel || 'baustein').toLowerCase().replace(/[^\p{L}\p{N}]+/gu, '-') || 'baustein';
        id = `${eingabe.gruppe}/${stamm}.md`;
        for (let n = 2; d.bausteine.some((x) => x.id === id); n++) id = `${eingabe.gruppe}/${stamm}-${n}.md`;
      }
      const neu = {
        ...b(eingabe.gruppe, id.slice(eingabe.gruppe.length + 1), eingabe.titel, eingabe.kuerzel ?? null, eingabe.inhalt),
        aktiv: eingabe.aktiv,
        schreibung: eingabe.schreibung ?? 'sensitive',
        ausloesung: eingabe.ausloesung ?? 'immediate',
      };
      d.bausteine = alt ? d.bausteine.map((x) => (x.id === id ? neu : x)) : [...d.bausteine, neu];
      senden('bausteine-geaendert');
      return id;
    },
    baustein_loeschen: ({ id }) => {
      d.bausteine = d.bausteine.filter((x) => x.id !== id);
      senden('bausteine-geaendert');
      return null;
    },
    gruppe_anlegen: ({ name }) => {
      if (d.gruppen.includes(name)) throw `Die Gruppe «${name}» gibt es schon.`;
      d.gruppen.push(name);
      senden('bausteine-geaendert');
      return null;
    },
    gruppe_schalten: ({ gruppe, aktiv }) => {
      d.bausteine = d.bausteine.map((x) => (x.gruppe === gruppe ? { ...x, aktiv } : x));
      senden('bausteine-geaendert');
      return null;
    },
    kuerzel_pruefen: ({ kuerzel, id }) =>
      konflikte([
        ...d.bausteine.filter((x) => x.id !== id),
        { id: id ?? '', aktiv: true, kuerzel },
      ]).filter((k) => k.ids.includes(id ?? '')),
    datei_text: ({ eingabe }) => dateiText(eingabe),
    symbole_sicht: () => ({ gruppe: 'Symbole', vorhanden: d.gruppen.includes('Symbole') }),
    symbole_anlegen: () => {
      if (!d.gruppen.includes('Symbole')) {
        d.gruppen.push('Symbole');
        d.bausteine.push(b('Symbole', 'pfeil.md', 'Pfeil', ';pf', '→'), b('Symbole', 'haken.md', 'Haken', ';ok', '✓'));
      }
      senden('bausteine-geaendert');
      return 'Symbole';
    },
    vorschau: ({ inhalt }) => (inhalt ? [{ art: 'text', wert: inhalt }] : []),
    suchen: ({ text }) => {
      const s = text.trim().toLowerCase();
      return d.bausteine
        .filter((x) => x.aktiv && [x.titel, x.kuerzel ?? '', x.inhalt].some((f) => f.toLowerCase().includes(s)))
        .slice(0, 50);
    },
    aus_suche_einsetzen: () => null,
    eingabe_felder: () => ({
      titel: 'Terminbestätigung',
      felder: [
        { name: 'Name', art: 'input', vorgabe: '', auswahl: [] },
        { name: 'Notiz', art: 'multiline', vorgabe: '', auswahl: [] },
        { name: 'Ort', art: 'choice', vorgabe: 'Zürich', auswahl: ['Bern', 'Zürich', 'Basel'] },
        { name: 'Anhang', art: 'optional', vorgabe: '1', auswahl: [] },
      ],
    }),
    eingabe_abschliessen: () => null,
    eingabe_abbrechen: () => null,
    status,
    einstellungen_lesen: () => ({
      ...d.einstellungen,
      sprache_wirksam: spracheWirksam(),
      basis_wirksam: d.einstellungen.basisordner ?? basis,
      basis_vorschlag: basis,
      protokoll_an: d.einstellungen.protokoll === true,
      warten_min: 50,
      warten_max: 2000,
    }),
    einstellungen_schreiben: ({ werte }) => {
      d.einstellungen = { ...d.einstellungen, ...werte };
      senden('einstellungen-geaendert');
      senden('status-geaendert', status());
      return null;
    },
    pause_setzen: ({ pause }) => {
      d.pause = pause;
      senden('status-geaendert', status());
      return null;
    },
    basisordner_anlegen: () => {
      d.basisFehler = null;
      senden('bausteine-geaendert');
      return null;
    },
    basisordner_oeffnen: () => null,
    datei_zeigen: () => null,
    link_oeffnen: () => null,
    umschreibung_bericht: () => d.umschreibung,
    umschreibung_quittieren: () => {
      d.umschreibung = null;
      return null;
    },
    version: () => ({ architektur: 'x86_64', build: 'Download', pilot: false, plattform: 'linux', version: '0.2.0' }),
    systemeinstellungen_oeffnen: () => {
      throw 'Auf diesem System gibt es diese Einstellungen nicht.';
    },
    import_vorschau: ({ dateien }) =>
      dateien.map((datei) => ({
        datei,
        gruppe: 'Import',
        eintraege: [
          { kuerzel: ';hi', titel: 'Hallo', inhalt: 'Hallo zusammen', ziel: 'Import/hallo.md', status: 'neu', hinweis: null },
          { kuerzel: ';mfg', titel: 'Gruss', inhalt: 'Gruss', ziel: 'Import/gruss-2.md', status: 'umbenannt', hinweis: null },
        ],
        fehler: null,
      })),
    import_ausfuehren: () => {
      senden('bausteine-geaendert');
      return { angelegt: 2, umbenannt: 1, fehler: [] };
    },
    meldung_protokollieren: () => null,
    sprache_wirksam: spracheWirksam,
    freigaben_anfragen: () => null,
    beenden: () => null,
    ordner_waehlen: () => '/home/anna/Dokumente/kerbo',
    csv_waehlen: () => ['/home/anna/textexpander.csv'],
    fenster_oeffnen: () => null,
    erster_start_abschliessen: () => {
      d.einstellungen.erster_start_erledigt = true;
      return null;
    },
    aktualisierung_sicht: () => ({ stand: d.update ? 'verfuegbar' : 'aktuell', version: d.update, gesucht: 1741940000 }),
    aktualisierung_bereit: () => d.update,
    aktualisierung_suchen: () => ({ stand: d.update ? 'verfuegbar' : 'aktuell', version: d.update, gesucht: 1741940000 }),
    aktualisierung_installieren: () => false,
    konto_sicht: () => d.konto,
    konto_bestaetigen: () => {
      d.konto.bestaetigt = true;
      senden('konto-geaendert');
      return null;
    },
    konto_abgleichen: () => null,
    konto_loeschen_bestaetigen: () => null,
    konto_anmeldung_abbrechen: () => {
      d.konto.anmeldung = null;
      senden('konto-geaendert');
      return null;
    },
    konto_schutz_setzen: () => {
      throw 'nicht_vorgesehen';
    },
    konto_vorschau: () => ({ vom_server: 12, hochladen: 3, gleich: 40, kollisionen: ['Briefe/termin.md'] }),
    konto_konflikt_ansicht: () => ({ lokal: 'Gerne bestätige ich den Termin.', server: 'Ich bestätige den Termin gerne.' }),
    konto_konflikt_loesen: ({ pfad }) => {
      d.konto.konflikte = d.konto.konflikte.filter((k) => k !== pfad);
      senden('konto-geaendert');
      return null;
    },
    konto_anmelden: () => {
      d.konto.anmeldung = { benutzercode: 'KXRT-4QPL', rest_sek: 600, ausgang: null };
      senden('konto-geaendert');
      return d.konto.anmeldung;
    },
    konto_abmelden: () => {
      Object.assign(d.konto, { angemeldet: false, konto_adresse: null, konflikte: [], anmeldung: null });
      senden('konto-geaendert');
      return null;
    },
  };

  const hinweis = (grund) => ({ art: 'makrofehler', titel: 'Terminbestätigung', makro: '{input:Name', grund });
  if (beispielArt === 'makrofehler' || beispielArt === 'makrofehler2') {
    setTimeout(() => senden('ausloesung-hinweis', hinweis('Die Klammer wird nicht geschlossen.')), 900);
  }
  if (beispielArt === 'makrofehler2') {
    setTimeout(() => senden('ausloesung-hinweis', hinweis('Die Klammer wird nicht geschlossen.')), 1200);
    setTimeout(() => senden('ausloesung-hinweis', hinweis('Das Feld hat keinen Namen.')), 1500);
  }

  return {
    befehl(name, argumente) {
      return new Promise((erfuellt, abgelehnt) => {
        setTimeout(() => {
          const antwort = antworten[name];
          if (!antwort) {
            console.info(`kerbo Beispiel: kein Beispiel für «${name}»`, argumente);
            erfuellt(null);
            return;
          }
          try {
            erfuellt(kopie(antwort(kopie(argumente ?? {}))));
          } catch (fehler) {
            abgelehnt(fehler);
          }
        }, 30);
      });
    },
    hoeren(ereignis, rueckruf) {
      const liste = hoerer.get(ereignis) ?? new Set();
      hoerer.set(ereignis, liste);
      liste.add(rueckruf);
      return () => liste.delete(rueckruf);
    },
  };
}
