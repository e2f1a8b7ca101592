// Serves the pages of src/ on 127.0.0.1 the way the program does: exact media types, the content-security
// policy on every answer, and nothing outside src/.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { MEDIENTYPEN, SRC, richtlinie } from '../../scripts/seitenrichtlinie.mjs';

export async function serverStarten(src = SRC) {
  const politik = richtlinie(src);
  const abrufe = [];
  const server = createServer(async (anfrage, antwort) => {
    const pfad = decodeURIComponent(new URL(anfrage.url, 'http://127.0.0.1').pathname);
    abrufe.push(pfad);
    const relativ = normalize(pfad === '/' ? '/index.html' : pfad).replace(/^[/\\]+/, '');
    const datei = join(src, relativ);
    const typ = MEDIENTYPEN[extname(datei)];
    const kopf = { 'Content-Security-Policy': politik, 'Cache-Control': 'no-store', 'X-Content-Type-Options': 'nosniff' };
    if (anfrage.method !== 'GET' || !typ || relativ.startsWith('..') || !datei.startsWith(src + sep)) {
      antwort.writeHead(404, kopf).end();
      return;
    }
    try {
      const inhalt = await readFile(datei);
      antwort.writeHead(200, { ...kopf, 'Content-Type': typ, 'Content-Length': inhalt.length }).end(inhalt);
    } catch {
      antwort.writeHead(404, kopf).end();
    }
  });
  await new Promise((fertig) => server.listen(0, '127.0.0.1', fertig));
  const { port } = server.address();
  return {
    adresse: `http://127.0.0.1:${port}/`,
    politik,
    abrufe,
    schliessen: () => new Promise((fertig) => server.close(fertig)),
  };
}
