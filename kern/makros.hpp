// The macro language: a snippet's content split into literal text and one segment per recognised macro.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kern/datum.hpp"

namespace kerbo::kern {

enum class FeldArt { input, multiline, choice, optional };

// "input", "multiline", "choice" or "optional".
std::string_view feldart_text(FeldArt art);

struct Feld {
    std::string name;  // trimmed, never empty
    FeldArt art = FeldArt::input;
    std::string vorgabe;
    std::vector<std::string> auswahl;  // the options of a choice, in written order
    bool operator==(const Feld&) const = default;
};

// The macro names of the key codes 0 to 7, which are also the preview's names for the keys.
inline constexpr std::array<std::string_view, 8> tastennamen = {"enter", "return", "tab", "esc",
                                                                "left",  "right",  "up",  "down"};

namespace teil {
struct Text {
    std::string text;  // never empty
    bool operator==(const Text&) const = default;
};
struct Taste {
    std::uint8_t code;  // index into tastennamen
    bool operator==(const Taste&) const = default;
};
struct Zwischenablage {
    bool operator==(const Zwischenablage&) const = default;
};
struct Schreibmarke {
    bool operator==(const Schreibmarke&) const = default;
};
struct Auswahlende {
    bool operator==(const Auswahlende&) const = default;
};
struct Pause {
    std::uint64_t millisekunden;  // at most 10000
    bool operator==(const Pause&) const = default;
};
struct Einbettung {
    std::string name;  // as written, not trimmed
    bool operator==(const Einbettung&) const = default;
};
struct DatumZeit {
    std::string format;
    Versatz versatz;
    bool operator==(const DatumZeit&) const = default;
};
struct Feld {
    kern::Feld feld;
    bool operator==(const Feld&) const = default;
};
struct OptionalAnfang {
    std::string bezeichnung;  // trimmed, never empty
    bool operator==(const OptionalAnfang&) const = default;
};
struct OptionalEnde {
    bool operator==(const OptionalEnde&) const = default;
};
}  // namespace teil

using Teil =
    std::variant<teil::Text, teil::Taste, teil::Zwischenablage, teil::Schreibmarke, teil::Auswahlende, teil::Pause,
                 teil::Einbettung, teil::DatumZeit, teil::Feld, teil::OptionalAnfang, teil::OptionalEnde>;

// Never fails: whatever is not a well-formed macro stays literal text. No two Text segments are adjacent.
std::vector<Teil> makros_zerlegen(std::string_view inhalt);

// The argument of {input:…} or {multiline:…}; none when the name is empty.
std::optional<Feld> feld_aus_argument(std::string_view argument, FeldArt art);

}  // namespace kerbo::kern
