#!/usr/bin/env node
// Writes what the desktop program embeds of the pages: a resource list of every file in src/ (each stored
// compressed) with the program's icons, a C++ header with the pages' content-security policy and media types, and
// one with the page side of the bridge, which the shell injects into every page.
//
//   node scripts/seiten_einbetten.mjs XML HEADER ICONS BRIDGE_JS BRIDGE_HEADER
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { MEDIENTYPEN, SRC, richtlinie } from './seitenrichtlinie.mjs';

const [xml, kopf, symbole, bruecke, brueckenkopf] = process.argv.slice(2);

function dateien(ordner) {
  return readdirSync(ordner)
    .sort()
    .flatMap((name) => {
      const pfad = join(ordner, name);
      return statSync(pfad).isDirectory() ? dateien(pfad) : [pfad];
    });
}

const xmlText = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const eintraege = [
  ...dateien(SRC).map(
    (pfad) =>
      `    <file alias="seiten/${xmlText(relative(SRC, pfad))}" compressed="true">${xmlText(resolve(pfad))}</file>`,
  ),
  ...dateien(resolve(symbole))
    .filter((pfad) => pfad.endsWith('.png'))
    .map(
    (pfad) => `    <file alias="symbole/${xmlText(relative(resolve(symbole), pfad))}">${xmlText(resolve(pfad))}</file>`,
  ),
];
writeFileSync(
  xml,
  `<?xml version="1.0" encoding="UTF-8"?>\n<gresources>\n  <gresource prefix="/kerbo">\n${eintraege.join('\n')}\n  </gresource>\n</gresources>\n`,
);

const cText = (text) => JSON.stringify(text);
const typen = Object.entries(MEDIENTYPEN)
  .map(([endung, typ]) => `    {${cText(endung)}, ${cText(typ)}},`)
  .join('\n');
writeFileSync(
  kopf,
  `// Made by the build from the pages: their content-security policy and the media types they are served under.
#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace kerbo::app {

inline constexpr std::string_view seitenrichtlinie = ${cText(richtlinie())};

inline constexpr std::array<std::pair<std::string_view, std::string_view>, ${Object.keys(MEDIENTYPEN).length}> medientypen{{
${typen}
}};

}  // namespace kerbo::app
`,
);

const skript = readFileSync(bruecke, 'utf8');
if (skript.includes(')KERBO"')) throw new Error('the bridge script contains the end of its literal');
writeFileSync(
  brueckenkopf,
  `// Made by the build from the bridge's page side, which the shell injects into every page before its scripts.
#pragma once

#include <string_view>

namespace kerbo::app {

inline constexpr std::string_view bruecke_skript = R"KERBO(${skript})KERBO";

}  // namespace kerbo::app
`,
);
