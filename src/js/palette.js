// The insert palette of the snippet editor as data: its six groups and 47 macro entries in the order the
// palette shows them. The editor builds the palette from it and the text-table check derives the palette keys.
//
// PALETTE is a list of groups { gruppe, eintraege }; each entry has:
//   eintrag   the key stem: its texts are palette.<gruppe>.<eintrag>.<teil>, teil one of TEXTTEILE
//   art       'feld' (asks for a field name), 'datum' / 'zeit' (inserts or extends a date or time format),
//             'makro' (inserts fixed text), 'snippet' (asks for a snippet), 'ausloesung' (sets the trigger rule)
//   text      what the entry stands for: the macro as inserted ('feld': with the preset name), or for
//             'ausloesung' the front-matter line of the rule it sets
//   label     the short form shown in the palette, the same in every language
//   trenner   true when a separator line follows the entry
// and, by kind:
//   feldart   'feld': input, multiline, choice or optional (also the key of its preset name dialog.feld.vorgabe.*)
//   code      'datum' / 'zeit': the format code that goes into {date:…} or {time:…}
//   markiert  'makro' only, optional: the part of `text` selected after insertion (its first occurrence)
//   wert      'ausloesung': the trigger rule (`Ausloesung`) the entry sets
//
// Keep this module free of page code at load time: the text-table check imports it outside a page.

const e = (eintrag, art, text, label, mehr = {}) => ({ eintrag, art, text, label, trenner: false, ...mehr });
const feld = (feldart, text) => e(feldart, 'feld', text, `{${feldart}}`, { feldart });
const datum = (code, trenner = false) => e(code, 'datum', `{date:${code}}`, `{${code}}`, { code, trenner });
const zeit = (code, trenner = false) => e(code, 'zeit', `{time:${code}}`, `{${code}}`, { code, trenner });
const makro = (eintrag, text, label, markiert, trenner = false) =>
  e(eintrag, 'makro', text, label, markiert === undefined ? { trenner } : { markiert, trenner });
const taste = (name, trenner = false) => makro(name, `{${name}}`, `{${name}}`, undefined, trenner);
const regel = (eintrag, wert) => e(eintrag, 'ausloesung', `expand: ${wert}`, `expand: ${wert}`, { wert });

function einfrieren(wert) {
  if (wert && typeof wert === 'object') {
    for (const teil of Object.values(wert)) einfrieren(teil);
    Object.freeze(wert);
  }
  return wert;
}

export const PALETTE = einfrieren([
  {
    gruppe: 'eingabefelder',
    eintraege: [
      feld('input', '{input:Name}'),
      feld('multiline', '{multiline:Name}'),
      feld('choice', '{choice:Name:A|B|C}'),
      feld('optional', '{optional:Name}…{/optional}'),
    ],
  },
  {
    gruppe: 'datum',
    eintraege: [
      datum('yyyy'),
      datum('yy', true),
      datum('MMMM'),
      datum('MMM'),
      datum('MM'),
      datum('M', true),
      datum('EEEE'),
      datum('EEE'),
      datum('dd'),
      datum('d'),
    ],
  },
  {
    gruppe: 'zeit',
    eintraege: [
      zeit('HH'),
      zeit('hh'),
      zeit('H'),
      zeit('h', true),
      zeit('mm'),
      zeit('m', true),
      zeit('ss'),
      zeit('s', true),
      zeit('a'),
    ],
  },
  {
    gruppe: 'rechnen',
    eintraege: [
      makro('jahre', '{date:+1y:dd.MM.yyyy}', '{+1y}', '1'),
      makro('monate', '{date:+1M:dd.MM.yyyy}', '{+1M}', '1'),
      makro('tage', '{date:+14d:dd.MM.yyyy}', '{+14d}', '14', true),
      makro('stunden', '{time:+1h:HH:mm}', '{+1h}', '1'),
      makro('minuten', '{time:+15m:HH:mm}', '{+15m}', '15'),
      makro('sekunden', '{time:+30s:HH:mm:ss}', '{+30s}', '30'),
    ],
  },
  {
    gruppe: 'tastatur',
    eintraege: [
      taste('enter'),
      taste('esc'),
      taste('return'),
      taste('tab', true),
      taste('clipboard'),
      e('snippet', 'snippet', '{snippet:…}', '{snippet}', { trenner: true }),
      makro('delay', '{delay:300}', '{delay}', '300'),
      taste('tabchar'),
      taste('nbsp'),
    ],
  },
  {
    gruppe: 'cursor',
    eintraege: [
      taste('cursor'),
      taste('selectto', true),
      taste('left'),
      taste('up'),
      taste('right'),
      taste('down', true),
      regel('keep', 'delimiter-keep'),
      regel('drop', 'delimiter-drop'),
      regel('now', 'immediate'),
    ],
  },
]);

// The texts of every entry, in the order the tables list them.
export const TEXTTEILE = Object.freeze(['label', 'name', 'tut', 'einsatz', 'merke']);

export function textSchluessel(gruppe, eintrag, teil) {
  return `palette.${gruppe}.${eintrag}.${teil}`;
}

export function gruppenSchluessel(gruppe) {
  return `palette.gruppe.${gruppe}`;
}

// Every text key of the palette in table order: the help line, the line before an example, one title per
// group, then the texts of each entry.
export function paletteSchluessel() {
  const schluessel = ['palette.hilfe', 'palette.soSetztDu'];
  for (const { gruppe } of PALETTE) schluessel.push(gruppenSchluessel(gruppe));
  for (const { gruppe, eintraege } of PALETTE)
    for (const { eintrag } of eintraege)
      for (const teil of TEXTTEILE) schluessel.push(textSchluessel(gruppe, eintrag, teil));
  return schluessel;
}
