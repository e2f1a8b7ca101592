// The insert palette and the content field: every kind of insertion at the caret, typing into a date or time
// format, the field and snippet dialogs, the palette's keyboard, the explanation box with its delays and place,
// and the macro layer exactly under the text.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { WURZEL, WirtKern, seitenTest, warteBis } from '../harness.mjs';
import { hauptOeffnen, kern, md, meldungsStand, ticken } from './haupt-hilfe.mjs';

const skip = WirtKern.fehlt();
const DE = JSON.parse(readFileSync(join(WURZEL, 'src', 'i18n', 'de.json'), 'utf8'));

const BESTAND = {
  'Allgemein/x.md': md({ titel: 'X', kuerzel: ';x', inhalt: '' }),
  'Allgemein/b.md': md({ titel: 'Bravo', kuerzel: ';b', inhalt: 'b' }),
  'Allgemein/a.md': md({ titel: 'Alpha', kuerzel: ';a', inhalt: 'a' }),
  'Allgemein/inaktiv.md': md({ titel: 'Inaktiv', kuerzel: ';i', aktiv: false, inhalt: 'i' }),
  'Allgemein/ohne.md': md({ titel: 'Ohne', inhalt: 'o' }),
  'Briefe/zz.md': md({ titel: 'Zett', kuerzel: 'zz', inhalt: 'z' }),
  'Briefe/ae.md': md({ titel: 'Äh', kuerzel: 'Äz', inhalt: 'ä' }),
};

async function editorMit(s, inhalt = '') {
  const page = await hauptOeffnen(s, BESTAND);
  await page.locator('[data-id="Allgemein/x.md"]').click();
  await s.bereit('haupt');
  await page.locator('#inhalt').fill(inhalt);
  await page.evaluate(() => {
    globalThis.eingaben = 0;
    document.getElementById('inhalt').addEventListener('input', () => globalThis.eingaben++);
  });
  return page;
}

const feldStand = (page) =>
  page.evaluate(() => {
    const f = document.getElementById('inhalt');
    return { wert: f.value, auswahl: [f.selectionStart, f.selectionEnd], fokus: document.activeElement === f, eingaben: globalThis.eingaben };
  });

async function eintrag(page, gruppe, name) {
  const kopf = page.locator(`#palette-kopf-${gruppe}`);
  if ((await kopf.getAttribute('aria-expanded')) !== 'true') await kopf.click();
  await page.locator(`#palette-liste-${gruppe} [data-eintrag="${name}"]`).click();
}

async function auswaehlen(page, von, bis) {
  await page.locator('#inhalt').evaluate((f, [a, b]) => {
    f.focus();
    f.setSelectionRange(a, b);
  }, [von, bis]);
}

// Each case: the content and its selection, the steps, and the field afterwards (value, selection).
const EINSAETZE = [
  { name: 'a key', inhalt: 'AB', auswahl: [1, 1], schritte: [['tastatur', 'enter']], wert: 'A{enter}B', danach: [8, 8] },
  { name: 'an offset with its number selected', inhalt: 'AB', auswahl: [0, 2], schritte: [['rechnen', 'tage']], wert: '{date:+14d:dd.MM.yyyy}', danach: [7, 9] },
  { name: 'a pause with its milliseconds selected', inhalt: 'AB', auswahl: [1, 2], schritte: [['tastatur', 'delay']], wert: 'A{delay:300}', danach: [8, 11] },
  {
    name: 'date and time codes extend the macro before the caret, typed punctuation goes inside',
    inhalt: 'x',
    auswahl: [1, 1],
    schritte: [['datum', 'dd'], '.', ['datum', 'MM'], ['zeit', 'HH'], ':', ['zeit', 'mm'], ['datum', 'yyyy'], ' ', '.', '-'],
    wert: 'x{date:dd.MM}{time:HH:mm}{date:yyyy} .-',
    danach: [39, 39],
    eingaben: 10,
  },
  { name: 'a doubled brace is no macro to type into', inhalt: '{{date:dd}', auswahl: [10, 10], schritte: ['.'], wert: '{{date:dd}.', danach: [11, 11] },
  { name: 'punctuation over a selection replaces it', inhalt: '{date:dd}x', auswahl: [9, 10], schritte: ['/'], wert: '{date:dd}/', danach: [10, 10] },
  { name: 'the code of a time entry never extends a date', inhalt: '{date:dd}', auswahl: [9, 9], schritte: [['zeit', 'ss']], wert: '{date:dd}{time:ss}', danach: [18, 18] },
  {
    name: 'an input field with a cleaned name',
    inhalt: 'AB',
    auswahl: [1, 1],
    schritte: [['eingabefelder', 'input'], { titel: '{input} einfügen', name: 'Name', fuellen: ' Kun{de}:|n ', taste: 'Enter' }],
    wert: 'A{input:Kunden}B',
    danach: [15, 15],
  },
  {
    name: 'a choice with cleaned values',
    inhalt: 'AB',
    auswahl: [1, 1],
    schritte: [['eingabefelder', 'choice'], { titel: '{choice} einfügen', name: 'Auswahl', fuellen: 'Anrede', werte: ' Frau | {Herr} || Divers ', taste: 'Enter' }],
    wert: 'A{choice:Anrede:Frau|Herr|Divers}B',
    danach: [33, 33],
  },
  {
    name: 'a choice without values gets three to replace',
    inhalt: '',
    auswahl: [0, 0],
    schritte: [['eingabefelder', 'choice'], { werte: ' | {} |', taste: 'Enter' }],
    wert: '{choice:Auswahl:A|B|C}',
    danach: [22, 22],
  },
  {
    name: 'an optional section around the selection',
    inhalt: 'AB',
    auswahl: [1, 2],
    schritte: [['eingabefelder', 'optional'], { titel: '{optional} einfügen', name: 'Abschnitt', klick: 'einfuegen' }],
    wert: 'A{optional:Abschnitt}B{/optional}',
    danach: [33, 33],
  },
  {
    name: 'an empty optional section with the caret between its tags',
    inhalt: 'AB',
    auswahl: [1, 1],
    schritte: [['eingabefelder', 'optional'], { taste: 'Enter' }],
    wert: 'A{optional:Abschnitt}{/optional}B',
    danach: [21, 21],
  },
  { name: 'a multi-line field', inhalt: '', auswahl: [0, 0], schritte: [['eingabefelder', 'multiline'], { name: 'Notiz', taste: 'Enter' }], wert: '{multiline:Notiz}', danach: [17, 17] },
  {
    name: 'a name that cleans to nothing inserts nothing',
    inhalt: 'AB',
    auswahl: [1, 2],
    schritte: [['eingabefelder', 'input'], { fuellen: ' {:|} ', taste: 'Enter' }],
    wert: 'AB',
    danach: [1, 2],
    eingaben: 0,
  },
  { name: 'Esc in the field dialog inserts nothing', inhalt: 'AB', auswahl: [0, 1], schritte: [['eingabefelder', 'input'], { taste: 'Escape' }], wert: 'AB', danach: [0, 1], eingaben: 0 },
  {
    name: 'an embedded snippet chosen from the others with an abbreviation, in locale order',
    inhalt: 'AB',
    auswahl: [2, 2],
    schritte: [['tastatur', 'snippet'], { liste: [';a (Alpha)', ';b (Bravo)', 'Äz (Äh)', 'zz (Zett)'], waehlen: ';b', taste: 'Enter' }],
    wert: 'AB{snippet:;b}',
    danach: [14, 14],
  },
  { name: 'the snippet dialog left with Esc', inhalt: 'AB', auswahl: [0, 2], schritte: [['tastatur', 'snippet'], { taste: 'Escape' }], wert: 'AB', danach: [0, 2], eingaben: 0 },
];

for (const fall of EINSAETZE) {
  seitenTest(`insertion: ${fall.name}`, { skip, kern: kern() }, async (s) => {
    const page = await editorMit(s, fall.inhalt);
    await auswaehlen(page, ...fall.auswahl);
    for (const schritt of fall.schritte) {
      if (typeof schritt === 'string') {
        await page.keyboard.type(schritt);
      } else if (Array.isArray(schritt)) {
        await eintrag(page, ...schritt);
      } else {
        const dialog = page.locator('dialog[open]');
        if (schritt.titel) assert.equal(await dialog.locator('h2').textContent(), schritt.titel);
        if (schritt.name) {
          assert.deepEqual(
            await page.evaluate(() => {
              const f = document.activeElement;
              return [f.id, f.value, f.selectionStart, f.selectionEnd];
            }),
            ['feld-name', schritt.name, 0, schritt.name.length],
            'the preset name, selected',
          );
        }
        if (schritt.fuellen !== undefined) await page.locator('#feld-name').fill(schritt.fuellen);
        if (schritt.werte !== undefined) await page.locator('#feld-werte').fill(schritt.werte);
        if (schritt.liste) {
          assert.deepEqual(await page.locator('#snippet-wahl option').allTextContents(), schritt.liste);
          await page.locator('#snippet-wahl').selectOption(schritt.waehlen);
          await page.locator('#snippet-wahl').focus();
        }
        if (schritt.klick) await dialog.locator(`button[value="${schritt.klick}"]`).click();
        if (schritt.taste) await page.keyboard.press(schritt.taste);
      }
      await s.bereit('haupt');
    }
    const stand = await feldStand(page);
    assert.deepEqual(
      { wert: stand.wert, auswahl: stand.auswahl, fokus: stand.fokus },
      { wert: fall.wert, auswahl: fall.danach, fokus: true },
    );
    assert.equal(stand.eingaben, fall.eingaben ?? 1, 'each insertion is one input event');
    if (stand.eingaben > 0) {
      await ticken(s, 600);
      assert.equal(s.kern.aufrufe('baustein_speichern').at(-1)?.eingabe.inhalt, fall.wert, 'and is saved like typing');
    }
  });
}

seitenTest('the trigger entries are a radio group showing the rule; with no other snippet there is nothing to embed', { skip, kern: kern() }, async (s) => {
  const page = await hauptOeffnen(s, { 'Allgemein/x.md': md({ titel: 'X', kuerzel: ';x', ausloesung: 'delimiter-drop', inhalt: '' }) });
  await page.locator('[data-id="Allgemein/x.md"]').click();
  await page.locator('#palette-kopf-cursor').click();
  const regeln = () => page.locator('.palette-regeln [role="radio"]').evaluateAll((r) => r.map((e) => `${e.textContent}=${e.getAttribute('aria-checked')}`));
  assert.deepEqual(await regeln(), ['expand: delimiter-keep=false', 'expand: delimiter-drop=true', 'expand: immediate=false']);
  assert.equal(await page.locator('.palette-regeln').getAttribute('aria-label'), 'Auslösung');
  await page.locator('[data-eintrag="now"]').click();
  assert.deepEqual(await regeln(), ['expand: delimiter-keep=false', 'expand: delimiter-drop=false', 'expand: immediate=true']);
  assert.equal(await page.locator('input[name="ausloesung"]:checked').getAttribute('value'), 'immediate');
  await eintrag(page, 'tastatur', 'snippet');
  assert.equal(await page.locator('dialog[open]').count(), 0);
  assert.deepEqual((await meldungsStand(page)).editor, ['warn: Es gibt keinen anderen aktiven Baustein mit Kürzel, den du einbetten könntest.']);
});

seitenTest('the palette is one tab stop; arrows, Home and End move, Right and Left open and close', { skip, kern: kern() }, async (s) => {
  const page = await editorMit(s);
  const stand = () =>
    page.evaluate(() => {
      const nullen = [...document.querySelectorAll('#palette-gruppen [tabindex="0"]')];
      const f = document.activeElement;
      const offen = [...document.querySelectorAll('.palette-kopf[aria-expanded="true"]')].map((k) => k.dataset.gruppe);
      const name = f.dataset.eintrag ?? `[${f.dataset.gruppe}]`;
      return `${name} ${offen.join(',') || '-'} ${nullen.length === 1 && nullen[0] === f ? 'stop' : 'KEIN STOP'}`;
    });
  await page.locator('#palette-gruppen [tabindex="0"]').focus();
  const schritte = [
    ['ArrowDown', '[datum] tastatur stop'],
    ['ArrowDown', '[zeit] tastatur stop'],
    ['ArrowDown', '[rechnen] tastatur stop'],
    ['ArrowDown', '[tastatur] tastatur stop'],
    ['ArrowDown', 'enter tastatur stop'],
    ['End', '[cursor] tastatur stop'],
    ['ArrowUp', 'nbsp tastatur stop'],
    ['ArrowRight', 'nbsp tastatur stop'],
    ['ArrowDown', '[cursor] tastatur stop'],
    ['ArrowRight', '[cursor] cursor stop'],
    ['ArrowDown', 'cursor cursor stop'],
    ['ArrowLeft', '[cursor] cursor stop'],
    ['ArrowLeft', '[cursor] - stop'],
    ['Home', '[eingabefelder] - stop'],
    ['ArrowUp', '[eingabefelder] - stop'],
    ['ArrowRight', '[eingabefelder] eingabefelder stop'],
    ['ArrowDown', 'input eingabefelder stop'],
    ['ArrowDown', 'multiline eingabefelder stop'],
    ['End', '[cursor] eingabefelder stop'],
    ['ArrowUp', '[tastatur] eingabefelder stop'],
  ];
  for (const [taste, soll] of schritte) {
    await page.keyboard.press(taste);
    assert.equal(await stand(), soll, taste);
  }
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  assert.equal(await stand(), '[tastatur] eingabefelder stop', 'Tab comes back to the same item');
  await page.locator('#palette-kopf-eingabefelder').click();
  assert.equal(await page.locator('.palette-kopf[aria-expanded="true"]').count(), 0, 'a click on the open head closes it');
  await page.locator('#palette-kopf-zeit').click();
  await page.locator('#palette-kopf-datum').click();
  assert.deepEqual(await page.locator('.palette-kopf[aria-expanded="true"]').evaluateAll((k) => k.map((e) => e.dataset.gruppe)), ['datum']);
  await page.locator('#palette-umschalten').click();
  assert.deepEqual([await page.locator('#palette').isHidden(), await page.locator('#palette-umschalten').getAttribute('aria-pressed')], [true, 'false']);
  await page.locator('[data-id="Allgemein/a.md"]').click();
  await s.bereit('haupt');
  assert.equal(await page.locator('#palette').isHidden(), true, 'the palette keeps the user’s choice');
  await page.locator('#palette-umschalten').click();
  assert.equal(await page.locator('#palette').isVisible(), true);
});

const erklaerung = (page) =>
  page.evaluate(() => {
    const b = document.getElementById('erklaerung');
    if (b.hidden) return null;
    const fuer = document.querySelector('[aria-describedby="erklaerung"]');
    return { fuer: fuer?.dataset.eintrag, texte: [...b.children].map((e) => e.textContent) };
  });

seitenTest('the explanation box: its delays, its texts, staying while the mouse is on it, Esc', { skip, kern: kern() }, async (s) => {
  const page = await editorMit(s);
  await page.setViewportSize({ width: 1200, height: 1000 });
  await page.evaluate(async () => (await import('./js/haupt.js')).melden('bleibt'));
  const enter = page.locator('[data-eintrag="enter"]');
  await enter.hover();
  await ticken(s, 499);
  assert.equal(await erklaerung(page), null);
  await ticken(s, 1);
  const t = (teil) => DE[`palette.tastatur.enter.${teil}`];
  assert.deepEqual(await erklaerung(page), {
    fuer: 'enter',
    texte: [t('name'), '{enter}', t('tut'), `${DE['palette.soSetztDu']} ${t('einsatz')}`, t('merke')],
  });
  await page.locator('[data-eintrag="esc"]').hover();
  assert.equal((await erklaerung(page))?.fuer, 'esc', 'the next entry shows at once');
  await page.locator('#titel').hover();
  await ticken(s, 249);
  assert.equal((await erklaerung(page))?.fuer, 'esc');
  await ticken(s, 1);
  assert.equal(await erklaerung(page), null);
  assert.equal(await page.locator('[aria-describedby="erklaerung"]').count(), 0);

  await enter.hover();
  await ticken(s, 500);
  await page.locator('#erklaerung').hover();
  await ticken(s, 1000);
  assert.equal((await erklaerung(page))?.fuer, 'enter', 'the box stays while the mouse is on it');
  await page.locator('#titel').hover();
  await ticken(s, 250);
  assert.equal(await erklaerung(page), null);

  await page.locator('[data-eintrag="tab"]').focus();
  assert.equal((await erklaerung(page))?.fuer, 'tab', 'keyboard focus shows it at once');
  await page.keyboard.press('Escape');
  assert.equal(await erklaerung(page), null);
  assert.deepEqual((await meldungsStand(page)).editor, ['warn: bleibt'], 'Esc went no further');
  await page.keyboard.press('ArrowDown');
  assert.equal((await erklaerung(page))?.fuer, 'clipboard');
  await page.locator('#titel').focus();
  await ticken(s, 250);
  assert.equal(await erklaerung(page), null, 'losing the focus hides it');
});

seitenTest('the explanation box stands beside its entry inside the window, and follows or leaves on scroll', { skip, kern: kern() }, async (s) => {
  const page = await editorMit(s);
  await page.setViewportSize({ width: 1200, height: 1000 });
  const lage = (name) =>
    page.evaluate((n) => {
      const e = document.querySelector(`[data-eintrag="${n}"]`).getBoundingClientRect();
      const b = document.getElementById('erklaerung').getBoundingClientRect();
      return { e, b, breite: document.documentElement.clientWidth, hoehe: document.documentElement.clientHeight };
    }, name);
  await page.locator('[data-eintrag="enter"]').focus();
  let { e, b, breite, hoehe } = await lage('enter');
  assert.deepEqual([b.left, b.top], [e.right + 16, e.top - 12], 'right of the entry, a little above its top');
  assert.equal(await page.locator('[style]').count(), 0, 'placed through a rule, not a style attribute');
  for (const [w, h] of [[880, 780], [880, 400], [1200, 320]]) {
    await page.setViewportSize({ width: w, height: h });
    for (const name of ['enter', 'nbsp', 'clipboard']) {
      await page.locator(`[data-eintrag="${name}"]`).focus();
      const drinnen = ({ b, breite, hoehe }) => b.left >= 8 && b.right <= breite - 8 && b.top >= 8 && b.bottom <= hoehe - 8;
      // An entry that keeps the focus across a resize has its box placed again by the resize, which comes later.
      await warteBis(async () => drinnen(await lage(name))).catch(() => {});
      ({ e, b, breite, hoehe } = await lage(name));
      const innen = drinnen({ b, breite, hoehe });
      const frei = b.right <= e.left || b.left >= e.right || b.bottom <= e.top || b.top >= e.bottom;
      assert.ok(innen, `${w}×${h} ${name}: inside the window ${JSON.stringify(b)}`);
      if (hoehe - 16 >= b.height + e.height + 8) assert.ok(frei, `${w}×${h} ${name}: the entry stays visible`);
    }
  }
  // The editor's scroll area: its body in a tall window, the whole column in a low one.
  const rollen = (dy) =>
    page.locator('[data-eintrag="enter"]').evaluate((e, d) => {
      let a = e.parentElement;
      while (!/auto|scroll/.test(getComputedStyle(a).overflowY) || a.scrollHeight <= a.clientHeight) a = a.parentElement;
      a.scrollBy(0, d);
    }, dy);
  await page.setViewportSize({ width: 1200, height: 400 });
  await page.locator('[data-eintrag="enter"]').focus();
  const vorher = (await lage('enter')).b.top;
  await rollen(60);
  await page.waitForFunction((v) => document.getElementById('erklaerung').getBoundingClientRect().top !== v, vorher);
  const { e: e2, b: b2 } = await lage('enter');
  assert.equal(b2.left, e2.right + 16, 'scrolling re-places the box of the focused entry');
  await page.locator('[data-eintrag="esc"]').hover();
  await page.locator('#titel').focus();
  await ticken(s, 300);
  await page.locator('[data-eintrag="tab"]').hover();
  await ticken(s, 500);
  assert.equal((await erklaerung(page))?.fuer, 'tab');
  await rollen(-60);
  await page.waitForFunction(() => document.getElementById('erklaerung').hidden);
});

seitenTest('the macro layer marks macros and doubled braces and repeats the text exactly', { skip, kern: kern() }, async (s) => {
  const page = await editorMit(s);
  const text = '{{x}} {enter}{Enter} {delay:12}{delay:x} {snippet:nix}{snippet:;a} {date:} {date:d}{ cursor }{input:Name}{a{cursor}{input:a\nb}';
  await page.locator('#inhalt').fill(text);
  await ticken(s, 250);
  const schicht = await page.evaluate(() => {
    const e = document.getElementById('inhalt-schicht');
    return {
      zeilen: [...e.children].map((z) => z.textContent),
      marken: [...e.querySelectorAll('span')].map((k) => `${k.className.replace('schicht-', '')} ${k.textContent}`),
    };
  });
  assert.deepEqual(schicht.zeilen, text.split('\n'));
  assert.deepEqual(schicht.marken, [
    'klammer {{',
    'klammer }}',
    'makro {enter}',
    'makro {delay:12}',
    'makro schicht-fehlt {snippet:nix}',
    'makro {snippet:;a}',
    'makro {date:d}',
    'makro {input:Name}',
    'makro {cursor}',
    'makro {input:a',
    'makro b}',
  ]);
  // Editing one line redraws that line alone.
  await page.evaluate(() => {
    const e = document.getElementById('inhalt-schicht');
    globalThis.alteZeilen = [...e.children];
  });
  await page.locator('#inhalt').press('Control+Home');
  await page.keyboard.type('{tab}');
  const geblieben = await page.evaluate(() => {
    const e = document.getElementById('inhalt-schicht');
    return [...e.children].map((z, i) => z === globalThis.alteZeilen[i]);
  });
  assert.deepEqual(geblieben, [false, true]);
  assert.equal(await page.locator('#inhalt-schicht span').first().textContent(), '{tab}');
});

seitenTest('the layer lies exactly under the text: wrapped lines, tabs, a final empty line, both layouts', { skip, kern: kern() }, async (s) => {
  const page = await editorMit(s);
  const inhalte = [
    `${'lang'.repeat(60)}\n${'Wort {enter} '.repeat(40)}\n\n`,
    'eine Zeile\n',
    '\tTab {tab}\t{delay:300}\n{{x}}{cursor}\n\n\n',
    `${'ä€😀'.repeat(40)}{input:Name}${'x'.repeat(3)}`,
  ];
  const messen = () =>
    page.evaluate(() => {
      const f = document.getElementById('inhalt');
      const sch = document.getElementById('inhalt-schicht');
      // The height the text area itself needs for its text, measured on a copy of it at its width.
      const probe = f.cloneNode();
      probe.value = f.value;
      probe.classList.add('probe');
      probe.style.position = 'static';
      probe.style.height = '0px';
      probe.style.width = `${f.offsetWidth}px`;
      f.parentElement.append(probe);
      const noetig = probe.scrollHeight;
      probe.remove();
      const a = f.getBoundingClientRect();
      const b = sch.getBoundingClientRect();
      const cs = [getComputedStyle(f), getComputedStyle(sch)].map((c) =>
        ['fontFamily', 'fontSize', 'lineHeight', 'paddingLeft', 'paddingTop', 'borderLeftWidth', 'borderTopWidth', 'whiteSpace', 'tabSize', 'letterSpacing'].map((k) => c[k]).join('|'),
      );
      return { noetig, schicht: sch.clientHeight, gleich: [a.left, a.top, a.width, a.height].join() === [b.left, b.top, b.width, b.height].join(), stile: cs[0] === cs[1], scroll: f.scrollHeight - f.clientHeight };
    });
  for (const [breite, palette] of [[1200, true], [1200, false], [880, true]]) {
    await page.setViewportSize({ width: breite, height: 780 });
    const gezeigt = await page.locator('#palette').isVisible();
    if (gezeigt !== palette) await page.locator('#palette-umschalten').click();
    for (const inhalt of inhalte) {
      await page.locator('#inhalt').fill(inhalt);
      const m = await messen();
      const ort = `${breite} ${palette} ${JSON.stringify(inhalt.slice(0, 20))}`;
      assert.ok(m.gleich && m.stile, ort);
      assert.equal(m.scroll, 0, `${ort}: the text area never scrolls inside itself`);
      assert.ok(Math.abs(m.noetig - Math.max(m.schicht, 0)) <= 1 || (m.schicht === 178 && m.noetig < 178), `${ort}: ${m.noetig} vs ${m.schicht}`);
    }
  }
});
