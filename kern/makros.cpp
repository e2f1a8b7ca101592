// Splits a content into segments in one forward pass. Braces, colons and the macro names are ASCII, so the
// pass runs over bytes and copies every other character unchanged.
#include "kern/makros.hpp"

#include <algorithm>
#include <charconv>

#include "kern/unicode.hpp"

namespace kerbo::kern {
namespace {

constexpr std::uint64_t laengste_pause = 10000;

std::optional<teil::Pause> pause_lesen(std::string_view argument) {
    std::string_view zahl = unicode::trimmen(argument);
    if (zahl.starts_with('+')) zahl.remove_prefix(1);
    if (zahl.empty() || !std::all_of(zahl.begin(), zahl.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t wert = 0;
    const auto [ende, fehler] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), wert);
    if (fehler != std::errc{}) return std::nullopt;
    return teil::Pause{std::min(wert, laengste_pause)};
}

std::optional<Feld> auswahl_lesen(std::string_view argument) {
    const std::size_t doppelpunkt = argument.find(':');
    if (doppelpunkt == std::string_view::npos) return std::nullopt;
    const std::string_view name = unicode::trimmen(argument.substr(0, doppelpunkt));
    if (name.empty()) return std::nullopt;
    Feld feld{std::string(name), FeldArt::choice, {}, {}};
    std::string_view rest = argument.substr(doppelpunkt + 1);
    while (true) {
        const std::size_t strich = rest.find('|');
        const std::string_view option = rest.substr(0, strich);
        if (!option.empty()) feld.auswahl.emplace_back(option);
        if (strich == std::string_view::npos) break;
        rest.remove_prefix(strich + 1);
    }
    if (feld.auswahl.empty()) return std::nullopt;
    feld.vorgabe = feld.auswahl.front();
    return feld;
}

std::optional<Teil> mit_argument(std::string_view praefix, std::string_view argument) {
    if (praefix == "delay") return pause_lesen(argument);
    if (praefix == "input" || praefix == "multiline") {
        if (auto feld = feld_aus_argument(argument, praefix == "input" ? FeldArt::input : FeldArt::multiline))
            return teil::Feld{std::move(*feld)};
        return std::nullopt;
    }
    if (praefix == "choice") {
        if (auto feld = auswahl_lesen(argument)) return teil::Feld{std::move(*feld)};
        return std::nullopt;
    }
    if (praefix == "snippet") {
        if (argument.empty()) return std::nullopt;
        return teil::Einbettung{std::string(argument)};
    }
    if (praefix == "optional") {
        const std::string_view bezeichnung = unicode::trimmen(argument);
        if (bezeichnung.empty()) return std::nullopt;
        return teil::OptionalAnfang{std::string(bezeichnung)};
    }
    if (praefix == "date" || praefix == "time") {
        if (auto datum = datum_argument_lesen(argument))
            return teil::DatumZeit{std::move(datum->format), datum->versatz};
        return std::nullopt;
    }
    return std::nullopt;
}

// The segment of a macro text, or none when the macro is not recognised.
std::optional<Teil> makro_erkennen(std::string_view makro) {
    const std::size_t doppelpunkt = makro.find(':');
    if (doppelpunkt != std::string_view::npos)
        return mit_argument(makro.substr(0, doppelpunkt), makro.substr(doppelpunkt + 1));
    const auto taste = std::find(tastennamen.begin(), tastennamen.end(), makro);
    if (taste != tastennamen.end()) return teil::Taste{static_cast<std::uint8_t>(taste - tastennamen.begin())};
    if (makro == "nbsp") return teil::Text{"\u00A0"};
    if (makro == "tabchar") return teil::Text{"\t"};
    if (makro == "cursor") return teil::Schreibmarke{};
    if (makro == "selectto") return teil::Auswahlende{};
    if (makro == "clipboard") return teil::Zwischenablage{};
    if (makro == "/optional") return teil::OptionalEnde{};
    return std::nullopt;
}

}  // namespace

std::string_view feldart_text(FeldArt art) {
    switch (art) {
        case FeldArt::input:
            return "input";
        case FeldArt::multiline:
            return "multiline";
        case FeldArt::choice:
            return "choice";
        case FeldArt::optional:
            return "optional";
    }
    return "input";
}

std::optional<Feld> feld_aus_argument(std::string_view argument, FeldArt art) {
    const std::size_t doppelpunkt = argument.find(':');
    const std::string_view name = unicode::trimmen(argument.substr(0, doppelpunkt));
    if (name.empty()) return std::nullopt;
    const std::string_view vorgabe =
        doppelpunkt == std::string_view::npos ? std::string_view{} : argument.substr(doppelpunkt + 1);
    return Feld{std::string(name), art, std::string(vorgabe), {}};
}

std::vector<Teil> makros_zerlegen(std::string_view inhalt) {
    std::vector<Teil> teile;
    std::string puffer;
    const auto puffer_ausgeben = [&] {
        if (puffer.empty()) return;
        teile.emplace_back(teil::Text{std::move(puffer)});
        puffer.clear();
    };
    std::size_t i = 0;
    while (i < inhalt.size()) {
        const char zeichen = inhalt[i];
        if ((zeichen == '{' || zeichen == '}') && i + 1 < inhalt.size() && inhalt[i + 1] == zeichen) {
            puffer += zeichen;
            i += 2;
            continue;
        }
        if (zeichen != '{' || i + 1 == inhalt.size()) {
            puffer += zeichen;
            ++i;
            continue;
        }
        const std::size_t klammer = inhalt.find_first_of("{}", i + 1);
        std::optional<Teil> makro;
        if (klammer != std::string_view::npos && inhalt[klammer] == '}')
            makro = makro_erkennen(inhalt.substr(i + 1, klammer - i - 1));
        if (!makro) {
            // The rest of an unrecognised macro is read again as ordinary characters.
            puffer += zeichen;
            ++i;
            continue;
        }
        if (auto* text = std::get_if<teil::Text>(&*makro)) {
            puffer += text->text;
        } else {
            puffer_ausgeben();
            teile.push_back(std::move(*makro));
        }
        i = klammer + 1;
    }
    puffer_ausgeben();
    return teile;
}

}  // namespace kerbo::kern
