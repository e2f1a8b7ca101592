// Merging repeated messages: equality keys, counters, places and ids.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { entfernen, schluessel, zusammenfassen } from '../../../src/js/meldungen.js';

const makro = (grund, titel = 'Gruss') => ({ art: 'makrofehler', titel, makro: '{date:x}', grund });

test('equality key of a message', () => {
  const faelle = [
    { meldung: { art: 'makrofehler', titel: 'A', makro: 'm', grund: 'g' }, key: '["makrofehler","A","m","g",""]' },
    { meldung: { text: 'Gespeichert' }, key: '["text","","","","Gespeichert"]' },
    { meldung: { art: '', text: 'x' }, key: '["text","","","","x"]' },
    { meldung: { art: 'freigabe-fehlt', freigabe: 'eingabeueberwachung', titel: 'A' }, key: '["freigabe-fehlt","eingabeueberwachung"]' },
    { meldung: { art: 'freigabe-fehlt' }, key: '["freigabe-fehlt",""]' },
    { meldung: { art: 'makrofehler', titel: 'A', makro: null, grund: undefined }, key: '["makrofehler","A","","",""]' },
    { meldung: { titel: 'Zitat "x"', text: '\\' }, key: '["text","Zitat \\"x\\"","","","\\\\"]' },
  ];
  for (const { meldung, key } of faelle) assert.equal(schluessel(meldung), key, JSON.stringify(meldung));
});

test('equal messages merge into the first entry, the list itself is never changed', () => {
  const a = zusammenfassen([], makro('Klammer fehlt'));
  const b = zusammenfassen(a.liste, { text: 'Gespeichert' });
  const vorher = structuredClone(b.liste);
  const c = zusammenfassen(b.liste, makro('Klammer fehlt'));
  assert.deepEqual(b.liste, vorher);
  assert.equal(c.wiederholung, true);
  assert.deepEqual(
    c.liste.map((e) => [e.id, e.anzahl]),
    [
      [1, 2],
      [2, 1],
    ],
  );
  assert.equal(c.eintrag.id, 1);
  assert.equal(c.eintrag.anzahl, 2);
  assert.equal(a.wiederholung, false);
});

test('same title with another reason is a new entry; permission messages compare by permission only', () => {
  let { liste } = zusammenfassen([], makro('Klammer fehlt'));
  ({ liste } = zusammenfassen(liste, makro('Feld ohne Namen')));
  assert.equal(liste.length, 2);
  ({ liste } = zusammenfassen(liste, { art: 'freigabe-fehlt', freigabe: 'bedienungshilfen', titel: 'A' }));
  const r = zusammenfassen(liste, { art: 'freigabe-fehlt', freigabe: 'bedienungshilfen', titel: 'B' });
  assert.equal(r.wiederholung, true);
  assert.equal(r.liste.length, 3);
  assert.equal(r.eintrag.anzahl, 2);
});

test('after removal a message starts again at 1 with an id above the highest one', () => {
  let liste = [];
  for (const m of [makro('a'), makro('b'), makro('c')]) ({ liste } = zusammenfassen(liste, m));
  ({ liste } = zusammenfassen(liste, makro('a')));
  const ohne = entfernen(liste, 1);
  assert.equal(liste.length, 3, 'entfernen leaves the given list alone');
  assert.deepEqual(
    ohne.map((e) => e.id),
    [2, 3],
  );
  const neu = zusammenfassen(ohne, makro('a'));
  assert.equal(neu.wiederholung, false);
  assert.equal(neu.eintrag.anzahl, 1);
  assert.equal(neu.eintrag.id, 4);
  assert.deepEqual(entfernen(ohne, 99), ohne);
});
