// Expanding a snippet's content into the plan the typing engine inserts, collecting its fill-in fields,
// adapting case to the typed abbreviation, and the texts of expansion errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kern/datum.hpp"
#include "kern/durchlauf.hpp"
#include "kern/makros.hpp"

namespace kerbo::kern {

// Fill-in values by field name.
using Werte = std::map<std::string, std::string, std::less<>>;

struct Makroumgebung {
    Nachschlagen nachschlagen;
    std::string zwischenablage;  // the clipboard's text before the insertion; empty when it held none
    std::string sprache = "en";
    Werte werte;
    Datumzeit jetzt{};  // taken once, so every date of one expansion agrees
};

// Text (never empty), Taste or Pause.
using Schritt = std::variant<teil::Text, teil::Taste, teil::Pause>;

// Where a caret mark stood: before byte `versatz` of step `schritt`; `schritt` may be one past the last step.
struct Marke {
    std::size_t schritt = 0;
    std::size_t versatz = 0;
    bool operator==(const Marke&) const = default;
};

struct Plan {
    std::vector<Schritt> schritte;  // never two Text steps in a row
    std::vector<std::string> eingebettet;
    std::size_t links = 0;    // Left presses after the steps
    std::size_t auswahl = 0;  // then Shift+Left presses
    // The marks links and auswahl are counted from; none when absent or cancelled by a key after a mark.
    std::optional<Marke> schreibmarke;
    std::optional<Marke> auswahlende;
    bool operator==(const Plan&) const = default;
};

// The text a date macro inserts at `jetzt`.
std::string datum_einsetzen(const teil::DatumZeit& datum, Datumzeit jetzt, std::string_view sprache);

// A complete plan or the one error that ended the expansion.
std::expected<Plan, Makrofehler> plan_erstellen(std::string_view inhalt, std::optional<std::string_view> kuerzel,
                                                const Makroumgebung& umgebung);

// The fields in order of first appearance, through every optional section and every embedding that resolves.
// Loops, too deep and unknown embeddings are passed over; the only error is Tiefe, when the embeddings pass the
// bounds of one walk (hoechstens_einbettungen, hoechstens_eingebettete_bytes).
std::expected<std::vector<Feld>, Makrofehler> felder_sammeln(std::string_view inhalt,
                                                             std::optional<std::string_view> kuerzel,
                                                             const Nachschlagen& nachschlagen);

// The Alphabetic characters of the typed text, in order.
std::u32string buchstaben_sammeln(std::string_view getippt);
std::string schreibung_angleichen(std::string_view getippt, std::string_view text);

// Adaptive case on a finished plan: all text upper-cased when the typed abbreviation counts as written in
// capitals, else the first step adapted. The caret moves are counted again on the text as it will be
// inserted, since upper-casing can change its length ("ß" becomes "SS").
void schreibung_im_plan_angleichen(Plan& plan, std::string_view getippt);

std::string makrofehler_text(const Makrofehler& fehler, std::string_view sprache);
// "{snippet:name}" or "{optional:label}".
std::string makrofehler_makro(const Makrofehler& fehler);

}  // namespace kerbo::kern
