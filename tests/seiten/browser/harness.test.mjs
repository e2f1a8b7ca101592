// The harness itself: the policy is enforced as the program sends it, and every kind of page fault is caught.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Sitzung, SkriptKern, umgebung, warteBis } from '../harness.mjs';

test('policy violations, page errors, console errors and unhandled rejections are all caught', async () => {
  const { browser, server } = await umgebung();
  const s = await Sitzung.oeffnen(browser, server, { kern: new SkriptKern(), uhr: false });
  try {
    const page = await s.zeigen('ueber');
    await s.bereit('ueber');
    await page.evaluate(() => {
      const inline = document.createElement('script');
      inline.textContent = 'globalThis.inlineLief = true;';
      document.body.append(inline);
      const stil = document.createElement('div');
      stil.setAttribute('style', 'color: red');
      document.body.append(stil);
      setTimeout(() => {
        throw new Error('Seitenfehler zum Test');
      }, 0);
      Promise.reject(new Error('Ablehnung zum Test'));
      console.error('Konsolenfehler zum Test');
    });
    const muster = [/script-src/, /style-src/, /Seitenfehler zum Test/, /Ablehnung zum Test/, /Konsolenfehler zum Test/];
    // Each report reaches the harness on its own way and time; the bound only ends a failing wait.
    await warteBis(() => muster.every((m) => m.test(s.offeneFehler().join('\n')))).catch(() => {});
    assert.equal(await page.evaluate(() => globalThis.inlineLief ?? false), false, 'inline script did not run');
    const fehler = s.offeneFehler().join('\n');
    for (const m of muster) assert.match(fehler, m);
  } finally {
    await s.beenden();
  }
});
