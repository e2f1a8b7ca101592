// The shared look: colour tokens per theme, motion, the focus ring, readable disabled buttons, the fonts.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Sitzung, SkriptKern, umgebung } from '../harness.mjs';

const HELL = {
  '--ink': '#f2efea', '--ink2': '#eae7e1', '--ink3': '#dedbd5', '--line': '#cfcbc4', '--line2': '#bdb9b2',
  '--feldrand': '#85837e', '--bone': '#0a0a0b', '--dim': '#46464a', '--accent': '#0049d6', '--accentink': '#f2efea',
  '--surface': '#dce3f1', '--logo': '#0049d6', '--ok-text': '#1d6b38', '--ok-bg': '#dcebdf', '--ok-border': '#b5d6be',
  '--warn-text': '#8a4500', '--warn-bg': '#f3e3cc', '--warn-border': '#e3c79c',
};
const DUNKEL = {
  '--ink': '#0a0a0b', '--ink2': '#121214', '--ink3': '#1c1c1f', '--line': '#26262a', '--line2': '#323238',
  '--feldrand': '#626268', '--bone': '#f2efea', '--dim': '#afaeaa', '--accent': '#6694ff', '--accentink': '#0a0a0b',
  '--surface': '#151f35', '--logo': '#f2efea', '--ok-text': '#8fd9a0', '--ok-bg': '#12241a', '--ok-border': '#1f3d2a',
  '--warn-text': '#f2b35b', '--warn-bg': '#2a2010', '--warn-border': '#4a3618',
};

// Opens the about page in a session of its own and runs the check in it.
async function mitSeite(optionen, pruefen) {
  const { browser, server } = await umgebung();
  const s = await Sitzung.oeffnen(browser, server, { kern: new SkriptKern(), uhr: false, ...optionen });
  try {
    const page = await s.zeigen('ueber');
    await s.bereit('ueber');
    await pruefen(page, s);
    assert.deepEqual(s.offeneFehler(), []);
  } finally {
    await s.beenden();
  }
}

// The resolved colour of each token (a token that names another resolves through a probe element).
const tokenWerte = (page) =>
  page.evaluate((namen) => {
    const probe = document.createElement('i');
    document.body.append(probe);
    const hex = (rgb) => '#' + rgb.match(/\d+/g).slice(0, 3).map((z) => Number(z).toString(16).padStart(2, '0')).join('');
    const werte = {};
    for (const n of namen) {
      probe.style.color = `var(${n})`;
      werte[n] = hex(getComputedStyle(probe).color);
    }
    probe.remove();
    return { werte, schema: getComputedStyle(document.documentElement).colorScheme };
  }, Object.keys(HELL));

test('colour tokens: light by default and under hell, dark under dunkel or a dark system without hell', async () => {
  const faelle = [
    { farbschema: 'light', thema: null, soll: HELL, schema: 'light' },
    { farbschema: 'light', thema: 'hell', soll: HELL, schema: 'light' },
    { farbschema: 'light', thema: 'dunkel', soll: DUNKEL, schema: 'dark' },
    { farbschema: 'dark', thema: null, soll: DUNKEL, schema: 'dark' },
    { farbschema: 'dark', thema: 'hell', soll: HELL, schema: 'light' },
    { farbschema: 'dark', thema: 'dunkel', soll: DUNKEL, schema: 'dark' },
  ];
  for (const { farbschema, thema, soll, schema } of faelle) {
    await mitSeite({ farbschema }, async (page) => {
      await page.evaluate(async (t) => (await import('./js/gemeinsam.js')).themaSetzen(t ?? 'system'), thema);
      const { werte, schema: ist } = await tokenWerte(page);
      assert.deepEqual(werte, soll, `${farbschema} ${thema}`);
      assert.equal(ist, schema, `${farbschema} ${thema}`);
    });
  }
});

test('motion is 0 ms when the system asks for reduced motion', async () => {
  for (const [bewegung, soll] of [['reduce', ['0ms', '0ms']], ['no-preference', ['200ms', '300ms']]]) {
    await mitSeite({ bewegung }, async (page) => {
      const ist = await page.evaluate(() => {
        const s = getComputedStyle(document.documentElement);
        return [s.getPropertyValue('--dauer-kurz').trim(), s.getPropertyValue('--dauer-lang').trim()];
      });
      assert.deepEqual(ist, soll, bewegung);
    });
  }
});

// Builds the components under test into the page.
const bauen = (page) =>
  page.evaluate(async () => {
    const { el } = await import('./js/gemeinsam.js');
    document.body.append(
      el('div', { id: 'probe' },
        el('button', { class: 'knopf primaer', id: 'primaer' }, 'Speichern'),
        el('button', { class: 'knopf sekundaer', id: 'sekundaer' }, 'Abbrechen'),
        el('button', { class: 'knopf primaer', id: 'aus', disabled: true }, 'Aus'),
        el('button', { class: 'knopf sekundaer', id: 'aus2', disabled: true }, 'Aus'),
        el('button', { class: 'knopf warn', id: 'aus3', disabled: true }, 'Aus'),
        el('input', { class: 'feld', id: 'feld' }),
        el('button', { class: 'listenzeile', id: 'zeile' }, 'Zeile'),
        el('button', { class: 'schalter', role: 'switch', 'aria-checked': 'true', id: 'schalter' }, 'an'),
        el('span', { class: 'chip-kuerzel', id: 'chip', tabindex: '0' }, ';sig'),
        el('span', { class: 'etikett', id: 'etikett' }, 'Gruppen'),
        el('button', { class: 'knopf', id: 'versteckt', hidden: true }, 'x'),
      ),
    );
  });

test('keyboard focus is a 2 px accent ring; disabled buttons stay readable', async () => {
  for (const farbschema of ['light', 'dark']) {
    await mitSeite({ farbschema }, async (page) => {
      await bauen(page);
      const akzent = await page.evaluate(() => {
        const p = document.createElement('i');
        p.style.color = 'var(--accent)';
        document.body.append(p);
        const c = getComputedStyle(p).color;
        p.remove();
        return c;
      });
      for (const id of ['primaer', 'sekundaer', 'feld', 'zeile', 'schalter', 'chip']) {
        await page.locator(`#${id}`).focus();
        await page.keyboard.press('Shift');
        const ring = await page.evaluate((i) => {
          const s = getComputedStyle(document.getElementById(i));
          return [s.outlineStyle, s.outlineWidth, s.outlineColor, s.outlineOffset];
        }, id);
        assert.deepEqual(ring, ['solid', '2px', akzent, '2px'], `${farbschema} ${id}`);
      }
      const lesbar = await page.evaluate(() => {
        const rgb = (t) => t.match(/[\d.]+/g).map(Number);
        const hell = ([r, g, b]) => {
          const k = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
          return 0.2126 * k(r) + 0.7152 * k(g) + 0.0722 * k(b);
        };
        const hintergrund = (e) => {
          for (let x = e; x; x = x.parentElement) {
            const c = rgb(getComputedStyle(x).backgroundColor);
            if (c.length < 4 || c[3] > 0) return c;
          }
          return rgb(getComputedStyle(document.documentElement).backgroundColor);
        };
        return ['aus', 'aus2', 'aus3'].map((id) => {
          const e = document.getElementById(id);
          const s = getComputedStyle(e);
          const [a, b] = [hell(rgb(s.color)), hell(hintergrund(e))];
          return { id, opacity: s.opacity, kontrast: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) };
        });
      });
      for (const { id, opacity, kontrast } of lesbar) {
        assert.equal(opacity, '1', `${farbschema} ${id}`);
        assert.ok(kontrast >= 4.5, `${farbschema} ${id}: contrast ${kontrast.toFixed(2)}`);
      }
      const sonst = await page.evaluate(() => ({
        versteckt: getComputedStyle(document.getElementById('versteckt')).display,
        chip: getComputedStyle(document.getElementById('chip')).textTransform,
        etikett: [getComputedStyle(document.getElementById('etikett')).textTransform, getComputedStyle(document.getElementById('etikett')).fontSize],
      }));
      assert.deepEqual(sonst, { versteckt: 'none', chip: 'none', etikett: ['uppercase', '11px'] });
    });
  }
});

test('both fonts load from the program as woff2 and are in use', async () => {
  await mitSeite({}, async (page, s) => {
    await bauen(page);
    const r = await page.evaluate(async () => {
      await document.fonts.load('14px "Inter Variable"');
      await document.fonts.load('12px "JetBrains Mono Variable"');
      await document.fonts.ready;
      return {
        geladen: [...document.fonts].filter((f) => f.status === 'loaded').map((f) => `${f.family} ${f.weight}`).sort(),
        text: getComputedStyle(document.body).fontFamily,
        chip: getComputedStyle(document.getElementById('chip')).fontFamily,
      };
    });
    assert.deepEqual(r.geladen, ['Inter Variable 100 900', 'JetBrains Mono Variable 100 800']);
    assert.match(r.text, /^"Inter Variable"/);
    assert.match(r.chip, /^"JetBrains Mono Variable"/);
    assert.ok(s.server.abrufe.includes('/schriften/inter.woff2'));
  });
});
