// First-start page: the three-step welcome that chooses the base folder and ends the first start.
import { invoke, listen } from './api.js';
import { i18nLaden, spracheFolgen, t } from './i18n.js';
import { $, einstellungenAendern, fehlerText, freigabeMarke, themaSetzen } from './gemeinsam.js';

let e = null;
let status = null;

function meldung(text) {
  const zeile = $('#meldung');
  zeile.textContent = text ?? '';
  zeile.hidden = !text;
}

function statusZeichnen() {
  $('#basis-umgebung').hidden = status?.basis_aus_umgebung !== true;
  if (!status) return;
  $('#pille-eingabeueberwachung').replaceChildren(freigabeMarke(status.eingabeueberwachung));
  $('#pille-bedienungshilfen').replaceChildren(freigabeMarke(status.bedienungshilfen));
}

function zeichnen() {
  if (e) {
    const pfad = $('#basis-pfad');
    pfad.textContent = e.basis_wirksam;
    pfad.title = e.basis_wirksam;
    $('#basis-vorschlag').textContent =
      e.basis_wirksam === e.basis_vorschlag
        ? t('erst.basis.vorschlag')
        : t('erst.basis.vorschlagWar', { pfad: e.basis_vorschlag });
  }
  statusZeichnen();
}

async function lesen() {
  try {
    e = await invoke('einstellungen_lesen');
    themaSetzen(e?.thema);
  } catch (fehler) {
    meldung(fehlerText(fehler));
  }
  zeichnen();
}

async function statusLesen() {
  try {
    status = await invoke('status');
  } catch {
    // The status parts keep what they show.
  }
  statusZeichnen();
}

async function basisWaehlen() {
  meldung('');
  let ordner;
  try {
    ordner = await invoke('ordner_waehlen');
  } catch (fehler) {
    meldung(fehlerText(fehler));
    return;
  }
  if (typeof ordner !== 'string' || ordner === '') return;
  try {
    await einstellungenAendern({ basisordner: ordner });
  } catch (fehler) {
    meldung(fehlerText(fehler));
  }
  await lesen();
}

async function fertig() {
  const knopf = $('#fertig');
  meldung('');
  knopf.disabled = true;
  try {
    await invoke('erster_start_abschliessen');
  } catch (fehler) {
    meldung(fehlerText(fehler));
  } finally {
    knopf.disabled = false;
  }
}

// The page starts in a function of its own rather than awaiting at the top of the module: a window closed while
// its module still awaited there kept the web process that all windows share busy for good.
async function starten() {
  await i18nLaden();
  spracheFolgen(() => zeichnen());

  listen('status-geaendert', (ereignis) => {
    status = ereignis.payload;
    statusZeichnen();
  });
  listen('einstellungen-geaendert', () => lesen());
  $('#basis-waehlen').addEventListener('click', basisWaehlen);
  $('#import-oeffnen').addEventListener('click', () => invoke('fenster_oeffnen', { name: 'einstellungen' }).catch(() => {}));
  $('#fertig').addEventListener('click', fertig);
  $('#freigaben-anfragen').addEventListener('click', async () => {
    await invoke('freigaben_anfragen').catch(() => {});
    await statusLesen();
  });
  for (const knopf of document.querySelectorAll('[data-bereich]')) {
    knopf.addEventListener('click', () =>
      invoke('systemeinstellungen_oeffnen', { bereich: knopf.dataset.bereich }).catch((fehler) => meldung(fehlerText(fehler))),
    );
  }

  await lesen();
  await statusLesen();
}

starten();
