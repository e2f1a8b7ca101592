// The brand mark: the product word in interface texts is shown as ";kerbo" with an accent semicolon that screen
// readers skip. Only texts from the tables and the product name are marked, never user texts or paths.

const WORT = 'kerbo';
const AUSGESCHLOSSEN = 'script, style, textarea, code, pre, kbd, option, .marke, [contenteditable]';
// Neighbours that make the word part of something else: a file name, a path (either slash), an address, a key.
const DAVOR_VERBOTEN = /[\p{L}\p{N}_.@/\\;:~-]/u;
const DANACH_VERBOTEN = /[\p{L}\p{N}_@/\\-]/u;

function zaehlt(text, stelle) {
  const davor = text[stelle - 1];
  const danach = text[stelle + WORT.length];
  if (davor !== undefined && DAVOR_VERBOTEN.test(davor)) return false;
  if (danach === undefined) return true;
  if (DANACH_VERBOTEN.test(danach)) return false;
  return !(danach === '.' && /\p{Ll}/u.test(text[stelle + WORT.length + 1] ?? ''));
}

function istKandidat(knoten) {
  const eltern = knoten.parentElement;
  if (!eltern || !knoten.data.includes(WORT)) return false;
  if (!eltern.closest('[data-i18n], .schriftzug-name')) return false;
  if (eltern.closest(AUSGESCHLOSSEN) || eltern.isContentEditable) return false;
  return true;
}

function zeichen() {
  const span = document.createElement('span');
  span.className = 'marke';
  const z = document.createElement('span');
  z.className = 'marke-z';
  z.setAttribute('aria-hidden', 'true');
  z.textContent = ';';
  span.append(z, WORT);
  return span;
}

function markieren(knoten) {
  const text = knoten.data;
  const teile = [];
  let rest = 0;
  for (let stelle = text.indexOf(WORT); stelle >= 0; stelle = text.indexOf(WORT, stelle + WORT.length)) {
    if (!zaehlt(text, stelle)) continue;
    if (stelle > rest) teile.push(text.slice(rest, stelle));
    teile.push(zeichen());
    rest = stelle + WORT.length;
  }
  if (teile.length === 0) return;
  if (rest < text.length) teile.push(text.slice(rest));
  knoten.replaceWith(...teile);
}

function behandeln(wurzel) {
  if (!wurzel || (wurzel.nodeType === Node.ELEMENT_NODE && wurzel.closest('.marke'))) return;
  if (wurzel.nodeType === Node.TEXT_NODE) {
    if (istKandidat(wurzel)) markieren(wurzel);
    return;
  }
  const gefunden = [];
  const gang = document.createTreeWalker(wurzel, NodeFilter.SHOW_TEXT, {
    acceptNode: (knoten) => (knoten.data.includes(WORT) ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_REJECT),
  });
  while (gang.nextNode()) gefunden.push(gang.currentNode);
  for (const knoten of gefunden) if (istKandidat(knoten)) markieren(knoten);
}

function beobachten() {
  behandeln(document.body);
  new MutationObserver((aufzeichnungen) => {
    for (const a of aufzeichnungen) {
      if (a.type === 'characterData') {
        behandeln(a.target.parentElement);
        continue;
      }
      for (const knoten of a.addedNodes) {
        if (!knoten.isConnected) continue;
        behandeln(knoten.nodeType === Node.TEXT_NODE ? knoten.parentElement : knoten);
      }
    }
  }).observe(document.body, { childList: true, subtree: true, characterData: true });
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', beobachten, { once: true });
else beobachten();
