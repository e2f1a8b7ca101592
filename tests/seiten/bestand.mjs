// The sample base folder that the screenshots and the layout tests show: groups with snippets to find, a long
// title, an inactive snippet and two abbreviations in conflict, a snippet with macros for the editor, and a form
// with a field of every kind for the fill-in window.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

// Group, file, title, abbreviation (none when null), content, active.
const BESTAND = [
  ['Allgemein', 'gruss.md', 'Gruss', ';mfg', 'Freundliche Grüsse\nAnna Muster'],
  ['Allgemein', 'adresse.md', 'Adresse', ';adr', 'Musterweg 4\n8000 Zürich'],
  ['Allgemein', 'lang.md', 'Ein sehr langer Titel, der in der Liste nicht ganz Platz hat und deshalb endet', ';la', 'x'],
  ['Allgemein', 'aus.md', 'Alte Signatur', ';mf', 'Gruss', false],
  [
    'Briefe',
    'termin.md',
    'Terminbestätigung',
    ';ter',
    'Guten Tag {input:Name}\n\nIhr Termin am {date:dd.MM.yyyy} um {time:HH:mm} ist bestätigt.{enter}\n{choice:Gruss:Freundliche Grüsse|Herzliche Grüsse}{tab}{snippet:;mfg}\n{snippet:;fehlt}{cursor}\n',
  ],
  [
    'Briefe',
    'angaben.md',
    'Offerte mit Angaben',
    ';ang',
    'Guten Tag {input:Name}\n\n{multiline:Text}\n{choice:Gruss:Freundliche Grüsse|Herzliche Grüsse}{optional:Anhang}\nAnhang: Offerte{/optional}',
  ],
  ['Support', 'danke.md', 'Danke für die Meldung', null, 'Danke für deine Meldung, wir schauen sie uns so bald wie möglich genau an und melden uns dann wieder bei dir.'],
];

// The abbreviation whose snippet opens the fill-in form.
export const KUERZEL_ANGABEN = ';ang';

// Writes the sample snippets into the base folder; the core then has to load it again.
export function bestandSchreiben(basis) {
  for (const [gruppe, datei, titel, kuerzel, inhalt, aktiv = true] of BESTAND) {
    mkdirSync(join(basis, gruppe), { recursive: true });
    const kopf = ['---', `title: ${titel}`, ...(kuerzel ? [`shortcut: ${kuerzel}`] : []), ...(aktiv ? [] : ['active: false']), '---'];
    writeFileSync(join(basis, gruppe, datei), `${kopf.join('\n')}\n${inhalt}`);
  }
}
