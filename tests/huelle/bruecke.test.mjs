// The page side of the bridge over a recording transport: requests, answers, errors, events, own-window operations.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const quelle = readFileSync(new URL('../../app/huelle/bruecke.js', import.meta.url), 'utf8');

// A page's global object with the script injected; `antworten` answers each message the transport gets.
function seite(antworten) {
  const ziel = new EventTarget();
  const nachrichten = [];
  const gemeldet = [];
  const kontext = {
    addEventListener: ziel.addEventListener.bind(ziel),
    dispatchEvent: ziel.dispatchEvent.bind(ziel),
    reportError: (fehler) => gemeldet.push(fehler),
  };
  if (antworten) {
    kontext.__kerboTransport = (nachricht) => {
      nachrichten.push(nachricht);
      return antworten(nachricht);
    };
  }
  vm.createContext(kontext);
  vm.runInContext(quelle, kontext);
  const ereignis = (name, payload) =>
    kontext.dispatchEvent(new CustomEvent('kerbo-ereignis', { detail: { name, payload } }));
  return { bruecke: kontext.kerboBruecke, nachrichten, gemeldet, ereignis, kontext };
}

const erfolg = (json) => ({ ok: true, json });

test('a command goes out with its arguments as JSON text and its answer comes back parsed', async () => {
  const { bruecke, nachrichten } = seite(async (n) => erfolg(n.name === 'bausteine_liste' ? '{"gruppen":["a"]}' : 'null'));
  // The value is built in the page's own realm, so it is compared as text.
  assert.equal(JSON.stringify(await bruecke.invoke('bausteine_liste')), '{"gruppen":["a"]}');
  assert.equal(await bruecke.invoke('gruppe_anlegen', { name: 'Briefe' }), null);
  assert.deepEqual(JSON.parse(JSON.stringify(nachrichten)), [
    { art: 'befehl', name: 'bausteine_liste', args: '{}' },
    { art: 'befehl', name: 'gruppe_anlegen', args: '{"name":"Briefe"}' },
  ]);
});

test('a failed call rejects with the plain text', async () => {
  const faelle = [
    [() => ({ ok: false, fehler: 'Command status  not found' }), 'Command status  not found'],
    [async () => ({ ok: false, fehler: 'netz' }), 'netz'],
    [() => { throw new Error('Verbindung weg'); }, 'Verbindung weg'],
    [() => Promise.reject('abgebrochen'), 'abgebrochen'],
    [() => ({ ok: true }), null],
    [() => 'ja', 'malformed answer of the bridge'],
  ];
  for (const [antwort, erwartet] of faelle) {
    const { bruecke } = seite(antwort);
    if (erwartet === null) {
      assert.equal(await bruecke.invoke('x'), null);
    } else {
      await assert.rejects(bruecke.invoke('x'), (grund) => grund === erwartet);
    }
  }
  const { bruecke, nachrichten } = seite(() => erfolg('null'));
  const kreis = {};
  kreis.selbst = kreis;
  await assert.rejects(bruecke.invoke('x', kreis), (grund) => typeof grund === 'string');
  assert.equal(nachrichten.length, 0);
});

test('events reach every subscription of their name until it ends', async () => {
  const { bruecke, ereignis, gemeldet } = seite(() => erfolg('null'));
  const gesehen = [];
  const merken = (e) => gesehen.push(JSON.stringify(e));
  const ende1 = await bruecke.listen('status-geaendert', merken);
  await bruecke.listen('status-geaendert', merken);
  await bruecke.listen('status-geaendert', () => { throw new Error('Seitenfehler'); });
  await bruecke.listen('bausteine-geaendert', merken);

  ereignis('status-geaendert', { pause: true });
  ereignis('konto-geaendert', null);
  ende1();
  ereignis('status-geaendert', { pause: false });
  ereignis('bausteine-geaendert', undefined);
  assert.deepEqual(gesehen, [
    '{"event":"status-geaendert","payload":{"pause":true}}',
    '{"event":"status-geaendert","payload":{"pause":true}}',
    '{"event":"status-geaendert","payload":{"pause":false}}',
    '{"event":"bausteine-geaendert","payload":null}',
  ]);
  assert.equal(gemeldet.length, 2);
  assert.equal(gemeldet[0].message, 'Seitenfehler');
});

test('the four operations on the own window', async () => {
  const { bruecke, nachrichten } = seite(() => erfolg('null'));
  for (const vorgang of ['verbergen', 'schliessen', 'fokussieren', 'ziehen']) {
    assert.equal(await bruecke.fenster[vorgang](), null);
  }
  assert.deepEqual(nachrichten.map((n) => `${n.art}:${n.vorgang}`), [
    'fenster:verbergen', 'fenster:schliessen', 'fenster:fokussieren', 'fenster:ziehen',
  ]);
});

test('without a transport there is no bridge; with one it cannot be replaced', () => {
  assert.equal(seite(null).bruecke, undefined);
  const { kontext, bruecke } = seite(() => erfolg('null'));
  assert.throws(() => vm.runInContext('"use strict"; globalThis.kerboBruecke = {}', kontext));
  assert.throws(() => vm.runInContext('"use strict"; kerboBruecke.invoke = null', kontext));
  vm.runInContext(quelle, kontext);
  assert.equal(kontext.kerboBruecke, bruecke);
});
