// Reading the page text tables strictly, and finding the text keys that page markup and page scripts use.

// Reads a table: one flat JSON object whose values are all strings. Keeps the order of the keys and refuses a
// key given twice, which a plain JSON parse would accept silently, keeping the last value.
// Returns the [key, value] pairs; throws an Error naming the place of the first fault.
export function tabelleLesen(text) {
  let i = 0;
  const fehler = (was, stelle = i) => {
    const vorher = text.slice(0, stelle);
    const zeile = vorher.split('\n').length;
    const spalte = stelle - vorher.lastIndexOf('\n');
    return new Error(`${was} (line ${zeile}, column ${spalte})`);
  };
  const leerraum = () => {
    while (i < text.length && ' \t\n\r'.includes(text[i])) i++;
  };
  const erwarten = (zeichen) => {
    leerraum();
    if (text[i] !== zeichen) throw fehler(`expected “${zeichen}”`);
    i++;
  };
  const zeichenkette = (was) => {
    leerraum();
    if (text[i] !== '"') throw fehler(`${was} is not a string`);
    i++;
    let wert = '';
    for (;;) {
      if (i >= text.length) throw fehler('string not closed');
      const c = text[i];
      if (c === '"') {
        i++;
        return wert;
      }
      if (c < ' ') throw fehler('control character in a string');
      if (c !== '\\') {
        wert += c;
        i++;
        continue;
      }
      const flucht = text[i + 1];
      const einfach = { '"': '"', '\\': '\\', '/': '/', b: '\b', f: '\f', n: '\n', r: '\r', t: '\t' };
      if (flucht in einfach) {
        wert += einfach[flucht];
        i += 2;
      } else if (flucht === 'u' && /^[0-9a-fA-F]{4}$/.test(text.slice(i + 2, i + 6))) {
        wert += String.fromCharCode(parseInt(text.slice(i + 2, i + 6), 16));
        i += 6;
      } else {
        throw fehler('bad escape');
      }
    }
  };

  const paare = [];
  const gesehen = new Set();
  erwarten('{');
  leerraum();
  if (text[i] === '}') {
    i++;
  } else {
    for (;;) {
      leerraum();
      const anfang = i;
      const schluessel = zeichenkette('a key');
      if (gesehen.has(schluessel)) throw fehler(`key “${schluessel}” given twice`, anfang);
      gesehen.add(schluessel);
      erwarten(':');
      paare.push([schluessel, zeichenkette(`the value of “${schluessel}”`)]);
      leerraum();
      if (text[i] === ',') {
        i++;
        continue;
      }
      erwarten('}');
      break;
    }
  }
  leerraum();
  if (i < text.length) throw fehler('text after the object');
  return paare;
}

// The placeholder names of a text, sorted and without repeats: every “{name}” of letters, digits or underscores.
export function platzhalter(text) {
  return [...new Set([...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]))].sort();
}

// The pairs of a data-i18n-attr value “attribute:key;attribute:key”, as the pages apply them.
function attributPaare(wert) {
  const schluessel = [];
  for (const paar of wert.split(';')) {
    const [attribut = '', key = ''] = paar.split(':').map((teil) => teil.trim());
    if (attribut && key) schluessel.push(key);
  }
  return schluessel;
}

// The keys in the data-i18n and data-i18n-attr attributes of a page document.
export function schluesselAusMarkup(html) {
  const schluessel = [];
  for (const m of html.matchAll(/\sdata-i18n\s*=\s*(["'])(.*?)\1/gs)) schluessel.push(m[2].trim());
  for (const m of html.matchAll(/\sdata-i18n-attr\s*=\s*(["'])(.*?)\1/gs)) schluessel.push(...attributPaare(m[2]));
  return schluessel;
}

// The key references in a page script. A reference is a plain string literal that is the first argument of
// t(...), a data-i18n-attr value, or a dotted name whose first two parts begin one of the known keys (so a
// selector such as 'dialog.offen' is not taken for a key). A literal ending in "." is the stem of keys built at
// run time and is returned as it stands.
export function schluesselAusSkript(js, bekannte) {
  const praefixe = new Set(bekannte.map((k) => k.split('.').slice(0, 2).join('.') + '.'));
  const ersteTeile = new Set(bekannte.map((k) => k.split('.')[0]));
  const schluesselForm = /^[A-Za-z][\w-]*(\.[A-Za-z][\w-]*)+\.?$/;
  const datei = /\.(html|js|mjs|json|css|woff2|txt|md|png|svg|log)$/;
  const schluessel = [];
  for (const m of js.matchAll(/(\bt\(\s*)?(["'`])((?:(?!\2)[^\\\n$])*)\2/g)) {
    const [, alsArgument, , wert] = m;
    if (alsArgument) {
      schluessel.push(wert);
    } else if (/^\s*[\w-]+\s*:\s*[A-Za-z][\w.-]*\s*(;\s*[\w-]+\s*:\s*[A-Za-z][\w.-]*\s*)*;?\s*$/.test(wert)) {
      const paare = attributPaare(wert).filter((k) => ersteTeile.has(k.split('.')[0]) && k.includes('.'));
      schluessel.push(...paare);
    } else if (schluesselForm.test(wert) && !datei.test(wert)) {
      if (praefixe.has(wert.split('.').slice(0, 2).join('.') + '.')) schluessel.push(wert);
    }
  }
  return schluessel;
}

// Whether a table with these keys has the referenced key, or for a stem ending in ".", at least one key under it.
export function verweisVorhanden(verweis, schluessel) {
  if (verweis.endsWith('.')) return schluessel.some((k) => k.startsWith(verweis));
  return schluessel.includes(verweis);
}
