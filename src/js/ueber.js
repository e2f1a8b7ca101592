// About page: version and platform, the maker's lines and mark. Its links are opened by the core, never by the page.
import { invoke } from './api.js';
import { i18nLaden, spracheFolgen, t } from './i18n.js';
import { $, themaFolgen, versionText } from './gemeinsam.js';

let version = null;
let versionFehlt = false;

function zeichnen() {
  $('#copyright').textContent = t('ueber.copyright', { jahr: new Date().getFullYear() });
  if (version) {
    $('#version').textContent = versionText(version);
    $('#plattform').textContent = t('ueber.plattform', { plattform: t(`plattform.${version.plattform}`) });
  } else if (versionFehlt) {
    $('#version').textContent = t('ueber.versionFehlt');
    $('#plattform').textContent = '';
  }
}

// The web view never follows a link itself: the core opens it when it is on its list, and says nothing otherwise.
function linkOeffnen(ereignis) {
  const link = ereignis.target instanceof Element ? ereignis.target.closest('a[href]') : null;
  if (!link) return;
  ereignis.preventDefault();
  invoke('link_oeffnen', { url: link.getAttribute('href') }).catch(() => {});
}

// The page starts in a function of its own rather than awaiting at the top of the module: a window closed while
// its module still awaited there kept the web process that all windows share busy for good.
async function starten() {
  await i18nLaden();
  spracheFolgen(() => zeichnen());
  themaFolgen();

  document.addEventListener('click', linkOeffnen);
  document.addEventListener('auxclick', (ereignis) => {
    if (ereignis.button === 1) linkOeffnen(ereignis);
  });
  zeichnen();
  try {
    version = (await invoke('version')) ?? null;
  } catch {
    version = null;
  }
  versionFehlt = version === null;
  zeichnen();
}

starten();
