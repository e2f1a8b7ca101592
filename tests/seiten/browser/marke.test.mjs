// The brand mark: which occurrences of the product word are marked, where, and as the page changes.
import assert from 'node:assert/strict';
import { seitenTest } from '../harness.mjs';

const seite = async (s) => {
  const page = await s.zeigen('ueber');
  await s.bereit('ueber');
  return page;
};

// Puts the text into a fresh data-i18n element (as a table text would stand) and returns its marked form, with
// the mark written as [;kerbo].
async function markiert(page, text, { attribut = 'data-i18n', tag = 'p' } = {}) {
  return page.evaluate(
    async ([t, a, g]) => {
      const e = document.createElement(g);
      if (a) e.setAttribute(a, 'x');
      e.textContent = t;
      document.body.append(e);
      await new Promise((fertig) => setTimeout(fertig, 0));
      const aus = [...e.childNodes]
        .map((k) => (k.nodeType === 3 ? k.data : k.matches('.marke') ? `[${k.textContent}]` : k.outerHTML))
        .join('');
      e.remove();
      return aus;
    },
    [text, attribut, tag],
  );
}

seitenTest('only a standing product word is marked', { uhr: false, textePruefen: false }, async (s) => {
  const page = await seite(s);
  const faelle = [
    ['kerbo ist aktuell.', '[;kerbo] ist aktuell.'],
    ['Über kerbo', 'Über [;kerbo]'],
    ['kerbo, kerbo!', '[;kerbo], [;kerbo]!'],
    ['Ende mit kerbo.', 'Ende mit [;kerbo].'],
    ['kerbo.Log', '[;kerbo].Log'],
    ['«kerbo» (kerbo)', '«[;kerbo]» ([;kerbo])'],
    ['kerbo.log', 'kerbo.log'],
    ['~/kerbo', '~/kerbo'],
    ['/kerbo/x', '/kerbo/x'],
    ['C:\\kerbo', 'C:\\kerbo'],
    ['kerbo\\logs', 'kerbo\\logs'],
    [';kerbo', ';kerbo'],
    [':kerbo', ':kerbo'],
    ['kerbo-test', 'kerbo-test'],
    ['x-kerbo', 'x-kerbo'],
    ['info@kerbo', 'info@kerbo'],
    ['kerbo@x', 'kerbo@x'],
    ['kerbo_basis', 'kerbo_basis'],
    ['kerbos', 'kerbos'],
    ['ökerbo', 'ökerbo'],
    ['kerbo2', 'kerbo2'],
    ['KERBO_BASIS', 'KERBO_BASIS'],
    ['Kerbo', 'Kerbo'],
  ];
  for (const [text, soll] of faelle) assert.equal(await markiert(page, text), soll, text);
});

seitenTest('only texts from the tables and the product name; never code, fields or user texts', { uhr: false, textePruefen: false }, async (s) => {
  const page = await seite(s);
  assert.equal(await markiert(page, 'kerbo', { attribut: null }), 'kerbo', 'a user text (title, content) stays plain');
  assert.equal(await markiert(page, 'kerbo', { attribut: 'class', tag: 'span' }), 'kerbo');
  const innen = await page.evaluate(async () => {
    const e = document.createElement('p');
    e.setAttribute('data-i18n', 'x');
    e.innerHTML =
      'a <code>kerbo</code> <kbd>kerbo</kbd> <span contenteditable="true">kerbo</span> <select><option>kerbo</option></select> <b>kerbo</b>';
    document.body.append(e);
    await new Promise((fertig) => setTimeout(fertig, 0));
    const r = { marken: e.querySelectorAll('.marke').length, fett: e.querySelector('b .marke') !== null };
    e.remove();
    return r;
  });
  assert.deepEqual(innen, { marken: 1, fett: true });
  const name = await page.evaluate(() => document.querySelector('.schriftzug-name').innerHTML);
  assert.equal(name, '<span class="marke"><span class="marke-z" aria-hidden="true">;</span>kerbo</span>');
});

seitenTest('the mark follows changes once: added nodes, changed texts, texts applied again', { uhr: false, textePruefen: false }, async (s) => {
  const page = await seite(s);
  const r = await page.evaluate(async () => {
    const warten = () => new Promise((fertig) => setTimeout(fertig, 0));
    const e = document.createElement('p');
    e.setAttribute('data-i18n', 'ueber.fenstertitel');
    e.textContent = 'vorher';
    document.body.append(e);
    await warten();
    e.firstChild.data = 'jetzt kerbo';
    await warten();
    const nachAenderung = e.querySelectorAll('.marke').length;
    e.append(document.createTextNode(' und kerbo'));
    await warten();
    const nachAnhang = e.querySelectorAll('.marke').length;
    const { anwenden } = await import('./js/i18n.js');
    anwenden(e);
    await warten();
    await warten();
    const r = {
      nachAenderung,
      nachAnhang,
      nachAnwenden: e.querySelectorAll('.marke').length,
      text: e.textContent,
      verschachtelt: e.querySelectorAll('.marke .marke').length,
    };
    e.remove();
    return r;
  });
  assert.deepEqual(r, { nachAenderung: 1, nachAnhang: 2, nachAnwenden: 1, text: 'Über ;kerbo', verschachtelt: 0 });
});
