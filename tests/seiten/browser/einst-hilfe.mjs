// A scripted core for the settings, first-start and account tests: it keeps the settings as the real core does.
import { STANDARD_EINSTELLUNGEN, SkriptKern } from '../harness.mjs';

export const STATUS = {
  version: '0.2.0',
  pilot: false,
  protokoll: false,
  protokoll_datei: '/tmp/zustand/kerbo/logs/kerbo.log',
  pause: false,
  basis: '/tmp/kerbo',
  basis_aus_umgebung: false,
  basis_fehler: null,
  bedienungshilfen: true,
  eingabeueberwachung: true,
  sichere_eingabe: null,
  plattform_unterstuetzt: true,
};
export const VERSION = { architektur: 'x86_64', build: 'Download', pilot: false, plattform: 'linux', version: '0.2.0' };
export const ABGEMELDET = {
  angemeldet: false,
  konto_adresse: null,
  bestaetigt: false,
  konflikte: [],
  offen: [],
  lage: { laeuft: false, letzter_abgleich: null, fehler: null, loeschen_wartet: null, stand_beschaedigt: false },
  anmeldung: null,
  vorschau_bau: false,
  seite_geraet: 'https://kerbo.ch/geraet',
  abgleich_selbst: true,
};

// A core that keeps the settings as the real one does: a write replaces them whole, a read shows them.
export function einstKern(mehr = {}) {
  const kern = new SkriptKern({
    sprache_wirksam: () => (['de', 'fr', 'it', 'en'].includes(kern.e.sprache) ? kern.e.sprache : 'de'),
    einstellungen_lesen: () => ({
      ...kern.e,
      sprache_wirksam: 'de',
      basis_wirksam: kern.e.basisordner ?? '/tmp/kerbo',
      basis_vorschlag: '/tmp/kerbo',
      protokoll_an: kern.e.protokoll === true,
      warten_min: 50,
      warten_max: 2000,
    }),
    einstellungen_schreiben: ({ werte }) => {
      kern.e = { ...werte };
      kern.ereignis('einstellungen-geaendert');
      return null;
    },
    status: () => STATUS,
    version: () => VERSION,
    aktualisierung_sicht: () => ({ stand: 'aktuell', version: null, gesucht: null }),
    konto_sicht: () => ABGEMELDET,
    ...mehr,
  });
  kern.e = { ...STANDARD_EINSTELLUNGEN };
  return kern;
}
