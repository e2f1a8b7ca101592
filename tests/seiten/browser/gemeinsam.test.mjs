// The shared page helpers in a page: elements, error texts, theme, modal questions, list keys, the form guard,
// platform parts, pills and the version line.
import assert from 'node:assert/strict';
import { SkriptKern, seitenTest } from '../harness.mjs';

const seite = async (s, label = 'ueber') => {
  const page = await s.zeigen(label);
  await s.bereit(label);
  return page;
};

seitenTest('el: attribute rules, flattened children, user text only as text', async (s) => {
  const page = await seite(s);
  const r = await page.evaluate(async () => {
    const { el } = await import('./js/gemeinsam.js');
    const i = document.createElement('i');
    const e = el(
      'button',
      { class: 'knopf primaer', text: 'x', disabled: true, hidden: false, 'data-n': 0, title: null, 'aria-label': undefined },
      '<b>fett</b>',
      null,
      [false, 'c', [i, undefined, 7]],
    );
    return {
      html: e.outerHTML,
      kinder: [...e.childNodes].map((k) => k.nodeType),
      absenden: el('button', { type: 'submit' }).type,
      span: el('span', {}, 'a', ['b']).outerHTML,
    };
  });
  assert.equal(
    r.html,
    '<button class="knopf primaer" disabled="" data-n="0" type="button">x&lt;b&gt;fett&lt;/b&gt;c<i></i>7</button>',
  );
  assert.deepEqual(r.kinder, [3, 3, 3, 1, 3]);
  assert.equal(r.absenden, 'submit');
  assert.equal(r.span, '<span>ab</span>');
});

seitenTest('fehlerText: texts unchanged, a message shown, anything else the table text', async (s) => {
  const page = await seite(s);
  const r = await page.evaluate(async () => {
    const { fehlerText } = await import('./js/gemeinsam.js');
    return [
      'Basisordner fehlt',
      '',
      new Error('kaputt'),
      { message: 'Nachricht' },
      { message: 5 },
      { code: 'netz' },
      null,
      undefined,
      42,
    ].map(fehlerText);
  });
  const u = 'Unbekannter Fehler';
  assert.deepEqual(r, ['Basisordner fehlt', '', 'kaputt', 'Nachricht', u, u, u, u, u]);
});

seitenTest('theme: set, loaded from the settings, followed, a failure keeps it', { kern: new SkriptKern() }, async (s) => {
  let thema = 'dunkel';
  s.kern.befehle.einstellungen_lesen = () => {
    if (thema === null) throw 'weg';
    return { thema };
  };
  const page = await seite(s);
  const attr = () => page.evaluate(() => document.documentElement.getAttribute('data-thema'));
  assert.equal(await attr(), 'dunkel', 'the page start follows the settings');
  for (const [wert, soll] of [['hell', 'hell'], ['system', null], ['dunkel', 'dunkel'], ['', null]]) {
    await page.evaluate(async (w) => (await import('./js/gemeinsam.js')).themaSetzen(w), wert);
    assert.equal(await attr(), soll, wert);
  }
  thema = 'hell';
  await s.ereignis('einstellungen-geaendert');
  await s.bereit('ueber');
  assert.equal(await attr(), 'hell');
  thema = null;
  assert.equal(await page.evaluate(async () => (await import('./js/gemeinsam.js')).themaLaden()), undefined);
  assert.equal(await attr(), 'hell', 'a failed read keeps the theme');
});

const DIALOG = `
  <form method="dialog">
    <input id="feld">
    <button type="button" data-wert="spaeter" id="spaeter">später</button>
    <button type="submit" value="ok" id="ok">ok</button>
  </form>`;

seitenTest('frage: Enter gives the main value, a secondary button its data-wert, Esc the empty text', async (s) => {
  const page = await seite(s);
  await page.evaluate(async (html) => {
    const d = document.createElement('dialog');
    d.id = 'dlg';
    d.innerHTML = html;
    document.body.append(d);
    const { frage } = await import('./js/gemeinsam.js');
    globalThis.fragen = () => {
      globalThis.ergebnis = 'offen';
      frage(d).then((w) => (globalThis.ergebnis = w));
    };
  }, DIALOG);
  const ergebnis = async (aktion) => {
    await page.evaluate(() => globalThis.fragen());
    await aktion();
    await page.waitForFunction(() => globalThis.ergebnis !== 'offen', null, { polling: 10 });
    return page.evaluate(() => globalThis.ergebnis);
  };
  assert.equal(await ergebnis(() => page.locator('#feld').press('Enter')), 'ok');
  assert.equal(await ergebnis(() => page.locator('#spaeter').click()), 'spaeter');
  assert.equal(
    await ergebnis(async () => {
      await page.locator('#spaeter').focus();
      await page.keyboard.press('Escape');
    }),
    '',
  );
  assert.equal(await ergebnis(() => page.locator('#ok').click()), 'ok');
  assert.equal(await ergebnis(() => page.keyboard.press('Escape')), '', 'a call after a value starts empty again');
});

seitenTest('pfeilNavigation: Up, Down, Home, End among the list buttons, no wrap', async (s) => {
  const page = await seite(s);
  await page.evaluate(async () => {
    const { el, pfeilNavigation } = await import('./js/gemeinsam.js');
    const liste = el(
      'div',
      { id: 'liste', style: null },
      ['a', 'b', 'c'].map((x) => el('button', { class: 'listenzeile', id: x }, x)),
      el('button', { id: 'anders' }, 'anders'),
    );
    document.body.append(liste);
    pfeilNavigation(liste);
    globalThis.verhindert = [];
    document.addEventListener('keydown', (e) => globalThis.verhindert.push(e.defaultPrevented));
  });
  const fokus = () => page.evaluate(() => document.activeElement.id);
  await page.locator('#a').focus();
  const schritte = [
    ['ArrowDown', 'b'],
    ['End', 'c'],
    ['ArrowDown', 'c'],
    ['Home', 'a'],
    ['ArrowUp', 'a'],
    ['x', 'a'],
  ];
  for (const [taste, soll] of schritte) {
    await page.keyboard.press(taste);
    assert.equal(await fokus(), soll, taste);
  }
  await page.locator('#anders').focus();
  await page.keyboard.press('ArrowUp');
  assert.equal(await fokus(), 'anders', 'a button outside the selector is left alone');
  assert.deepEqual(await page.evaluate(() => globalThis.verhindert), [true, true, true, true, true, false, false]);
});

seitenTest('no form submits by default; dialog forms close; switches never submit', async (s) => {
  const page = await seite(s);
  const adresse = page.url();
  await page.evaluate(async () => {
    const { el } = await import('./js/gemeinsam.js');
    globalThis.abgesendet = [];
    const form = el(
      'form',
      { id: 'form', action: 'suche.html' },
      el('input', { name: 'kennwort', id: 'kennwort', value: 'geheim' }),
      el('button', { type: 'submit', id: 'senden' }, 'senden'),
    );
    form.addEventListener('submit', (e) => globalThis.abgesendet.push(e.submitter?.id ?? 'enter'));
    const schalter = document.createElement('button');
    schalter.setAttribute('role', 'switch');
    schalter.id = 'schalter';
    schalter.textContent = 'schalter';
    form.append(schalter);
    const d = el('dialog', { id: 'dlg' }, el('form', { method: 'dialog' }, el('button', { type: 'submit', value: 'ja', id: 'ja' }, 'ja')));
    document.body.append(form, d);
  });
  await page.locator('#senden').click();
  await page.locator('#kennwort').press('Enter');
  await page.locator('#schalter').click();
  await page.evaluate(() => document.getElementById('dlg').showModal());
  await page.locator('#ja').click();
  assert.deepEqual(await page.evaluate(() => globalThis.abgesendet), ['senden', 'senden']);
  assert.equal(await page.evaluate(() => document.getElementById('dlg').returnValue), 'ja');
  assert.equal(await page.evaluate(() => document.getElementById('dlg').open), false);
  assert.equal(page.url(), adresse, 'no navigation, no field in the address');
  assert.equal(await page.locator('#kennwort').inputValue(), 'geheim', 'what was typed stays');
});

seitenTest('platform parts: data-nur="mac" hidden off macOS, "win" shown', async (s) => {
  await s.kontext.route(/\/ueber\.html$/, async (route) => {
    const antwort = await route.fetch();
    const body = (await antwort.text()).replace('<main', '<p data-nur="mac" id="mac"></p><p data-nur="win" id="win"></p><main');
    await route.fulfill({ response: antwort, body });
  });
  const page = await seite(s);
  assert.deepEqual(
    await page.evaluate(async () => {
      const { istMac } = await import('./js/gemeinsam.js');
      return [istMac, document.getElementById('mac').hidden, document.getElementById('win').hidden];
    }),
    [false, true, false],
  );
});

seitenTest('pills, switches and the version line', async (s) => {
  const page = await seite(s);
  const r = await page.evaluate(async () => {
    const g = await import('./js/gemeinsam.js');
    const schalter = g.el('button', { role: 'switch' });
    g.schalterSetzen(schalter, 1);
    const an = schalter.getAttribute('aria-checked');
    g.schalterSetzen(schalter, null);
    return {
      erteilt: g.freigabeMarke(true).outerHTML,
      fehlt: g.freigabeMarke(false).outerHTML,
      schalter: [an, schalter.getAttribute('aria-checked')],
      version: g.versionText({ version: '0.2.0', architektur: 'x86_64', pilot: false, build: 'Download', plattform: 'linux' }),
      pilot: g.versionText({ version: '0.2.0', architektur: 'x86_64', pilot: true }),
      ohne: g.versionText(null),
    };
  });
  assert.deepEqual(r, {
    erteilt: '<span class="marke-ok">Erteilt</span>',
    fehlt: '<span class="marke-warn">Fehlt</span>',
    schalter: ['true', 'false'],
    version: 'Version 0.2.0 (Download, x86_64)',
    pilot: 'Version 0.2.0 (Pilot, x86_64)',
    ohne: '',
  });
});
