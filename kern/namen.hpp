// Strict checks for file and folder names that come from outside, and the form under which names compare.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kerbo::kern {

// The value is the kind's code.
enum class NamensFehler {
    Leer = 0,
    ZuLang = 1,
    ZuVieleBytes = 2,
    Steuerzeichen = 3,
    Richtungszeichen = 4,
    Zeichenklasse = 5,  // also for bytes that are not UTF-8
    VerbotenesZeichen = 6,
    FuehrenderPunkt = 7,
    EndeLeerOderPunkt = 8,
    EndungFehlt = 9,
    Geraetename = 10,
};

// The name trimmed and in NFC (".md" kept), or the first rule it breaks. With endung_pflicht the name
// must end with ".md".
std::expected<std::string, NamensFehler> name_pruefen(std::string_view name, bool endung_pflicht);

// NFD, trimmed, default case folding, NFC: equal forms denote the same file. Not a name to create.
std::string name_vergleichsform(std::string_view name);

// A Windows device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9 and with ¹ ² ³), also
// with any extension.
bool reservierter_name(std::string_view name);

}  // namespace kerbo::kern
