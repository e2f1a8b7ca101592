#!/usr/bin/env node
// The content-security policy and the media types under which the pages in src/ are served. The desktop shell's
// build and the page test server both take them from here, so the two can never differ.
//
//   node scripts/seitenrichtlinie.mjs [SRC]          prints the policy
//   node scripts/seitenrichtlinie.mjs --mime         prints "extension media-type" lines
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const SRC = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'src');

// Every kind of file in src/ and nothing else: anything without an entry here is not served.
export const MEDIENTYPEN = Object.freeze({
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
  '.md': 'text/markdown; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
});

// One hash source per page script, in ascending byte order of its text, after the fixed part of the policy.
export function richtlinie(src = SRC) {
  const ordner = join(src, 'js');
  const quellen = readdirSync(ordner)
    .filter((name) => name.endsWith('.js'))
    .map((name) => `'sha256-${createHash('sha256').update(readFileSync(join(ordner, name))).digest('base64')}'`)
    .sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
  return ["default-src 'self'", "style-src 'self'", "img-src 'self' data:", ["script-src 'self'", ...quellen].join(' ')].join(
    '; ',
  );
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const argumente = process.argv.slice(2);
  if (argumente[0] === '--mime') {
    for (const [endung, typ] of Object.entries(MEDIENTYPEN)) console.log(`${endung} ${typ}`);
  } else {
    console.log(richtlinie(argumente[0] ? resolve(argumente[0]) : SRC));
  }
}
