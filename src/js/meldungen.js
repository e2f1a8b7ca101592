// Merges repeated messages into one entry with a counter. Pure: no document, no imports, so it runs anywhere.

const text = (wert) => (wert === undefined || wert === null ? '' : wert);

export function schluessel(meldung) {
  const m = meldung ?? {};
  const art = m.art || 'text';
  if (art === 'freigabe-fehlt') return JSON.stringify([art, text(m.freigabe)]);
  return JSON.stringify([art, text(m.titel), text(m.makro), text(m.grund), text(m.text)]);
}

// Returns a new list (the given one is never changed), the entry that the message went to, and whether it was a
// repetition of a message already standing in the list.
export function zusammenfassen(liste, meldung) {
  const s = schluessel(meldung);
  const stelle = liste.findIndex((eintrag) => eintrag.schluessel === s);
  if (stelle >= 0) {
    const eintrag = { ...liste[stelle], anzahl: liste[stelle].anzahl + 1 };
    return { liste: liste.map((alt, i) => (i === stelle ? eintrag : alt)), eintrag, wiederholung: true };
  }
  const id = liste.reduce((hoechste, eintrag) => Math.max(hoechste, eintrag.id), 0) + 1;
  const eintrag = { id, schluessel: s, meldung, anzahl: 1 };
  return { liste: [...liste, eintrag], eintrag, wiederholung: false };
}

export function entfernen(liste, id) {
  return liste.filter((eintrag) => eintrag.id !== id);
}
