// The stylesheets and fonts as files: colours only as tokens, one set of dark values, fonts with their licences.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { SRC } from '../../../scripts/seitenrichtlinie.mjs';

const stil = (name) => readFileSync(join(SRC, 'styles', name), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');
const FARBE =
  /#[0-9a-f]{3,8}\b|(?<![\w-])(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\(|(?<![\w-])(?:white|black|red|green|blue|gray|grey|silver|orange|yellow|purple|pink|brown|navy|teal|maroon|olive|lime|aqua|fuchsia)(?![\w-])/i;

test('no colour value outside the tokens, and in the tokens only as custom properties', () => {
  for (const datei of ['bausteine.css', 'app.css']) {
    const funde = stil(datei)
      .split('\n')
      .filter((z) => FARBE.test(z));
    assert.deepEqual(funde, [], datei);
  }
  const ausserhalb = stil('tokens.css')
    .split('\n')
    .filter((z) => FARBE.test(z) && !/^\s*--[\w-]+:\s*#[0-9a-f]{6};$/i.test(z));
  assert.deepEqual(ausserhalb, []);
});

test('the dark values are the same in both dark blocks', () => {
  const text = stil('tokens.css');
  const bloecke = [...text.matchAll(/\{([^{}]*color-scheme:\s*dark;[^{}]*)\}/g)].map((m) =>
    m[1].replace(/\s+/g, ' ').trim(),
  );
  assert.equal(bloecke.length, 2);
  assert.equal(bloecke[0], bloecke[1]);
});

test('both fonts are woff2 files beside their SIL Open Font License 1.1 texts', () => {
  for (const [schrift, lizenz] of [
    ['inter.woff2', 'LIZENZ-Inter.txt'],
    ['jetbrains-mono.woff2', 'LIZENZ-JetBrains-Mono.txt'],
  ]) {
    const daten = readFileSync(join(SRC, 'schriften', schrift));
    assert.equal(daten.subarray(0, 4).toString('latin1'), 'wOF2', schrift);
    const text = readFileSync(join(SRC, 'schriften', lizenz), 'utf8');
    assert.match(text, /SIL Open Font License, Version 1\.1/, lizenz);
    assert.match(text, /^Copyright /, lizenz);
  }
});
