// The content-security policy generator and the test server that serves src/ with it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { MEDIENTYPEN, SRC, richtlinie } from '../../../scripts/seitenrichtlinie.mjs';
import { serverStarten } from '../server.mjs';

const skripte = readdirSync(join(SRC, 'js')).filter((n) => n.endsWith('.js'));

test('policy: fixed part, then one hash source per page script in byte order', () => {
  const politik = richtlinie();
  const [fest, ...rest] = politik.split("; script-src 'self' ");
  assert.equal(fest, "default-src 'self'; style-src 'self'; img-src 'self' data:");
  assert.equal(rest.length, 1);
  const quellen = rest[0].split(' ');
  const erwartet = skripte.map(
    (n) => `'sha256-${createHash('sha256').update(readFileSync(join(SRC, 'js', n))).digest('base64')}'`,
  );
  assert.deepEqual([...quellen].sort(), [...erwartet].sort());
  for (let i = 1; i < quellen.length; i++) assert.ok(Buffer.compare(Buffer.from(quellen[i - 1]), Buffer.from(quellen[i])) < 0);
});

test('policy follows every change of a script', () => {
  const kopie = mkdtempSync(join(tmpdir(), 'kerbo-src-'));
  try {
    cpSync(SRC, kopie, { recursive: true });
    const vorher = richtlinie(kopie);
    writeFileSync(join(kopie, 'js', 'marke.js'), readFileSync(join(kopie, 'js', 'marke.js'), 'utf8') + '\n');
    assert.notEqual(richtlinie(kopie), vorher);
  } finally {
    rmSync(kopie, { recursive: true, force: true });
  }
});

test('server: exact media types and the policy on every answer, nothing outside src', async () => {
  const server = await serverStarten();
  try {
    const faelle = [
      ['index.html', 200, MEDIENTYPEN['.html']],
      ['js/i18n.js', 200, MEDIENTYPEN['.js']],
      ['styles/tokens.css', 200, MEDIENTYPEN['.css']],
      ['schriften/inter.woff2', 200, 'font/woff2'],
      ['schriften/LIZENZ-Inter.txt', 200, MEDIENTYPEN['.txt']],
      ['fehlt.html', 404, null],
      ['%2e%2e/scripts/test', 404, null],
      ['..%2f..%2fCMakeLists.txt', 404, null],
      ['js/', 404, null],
    ];
    for (const [pfad, code, typ] of faelle) {
      const antwort = await fetch(server.adresse + pfad);
      assert.equal(antwort.status, code, pfad);
      assert.equal(antwort.headers.get('content-security-policy'), server.politik, pfad);
      if (typ) assert.equal(antwort.headers.get('content-type'), typ, pfad);
    }
  } finally {
    await server.schliessen();
  }
});
