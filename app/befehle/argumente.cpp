// The argument readers of the page commands: exact JSON kinds, whole numbers in range, enumeration texts exactly.
#include "app/befehle/argumente.hpp"

#include <array>
#include <limits>

#include "kern/json_voll.hpp"

namespace kerbo::app {
namespace {

using kern::Json;

std::string typfehler(const Json& wert, std::string_view erwartet) {
    return "invalid type: " + kern::json_art(wert) + ", expected " + std::string(erwartet);
}

std::string im_feld(std::string grund, std::string_view feld) {
    return std::move(grund) + " for field `" + std::string(feld) + "`";
}

Gelesen<std::string> text_aus(const Json& wert) {
    if (!wert.is_string()) return std::unexpected(typfehler(wert, "a string"));
    return wert.get<std::string>();
}

Gelesen<std::string> name_aus(const Json& wert) {
    auto text = text_aus(wert);
    if (text && text->find('\0') != std::string::npos) {
        return std::unexpected("invalid value: " + kern::json_art(wert) + ", expected a text without NUL characters");
    }
    return text;
}

template <typename Leser>
Gelesen<std::optional<std::string>> optional_aus(const Json& wert, Leser leser) {
    if (wert.is_null()) return std::optional<std::string>{};
    auto text = leser(wert);
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

template <typename Enum, std::size_t N>
Gelesen<Enum> variante_aus(const Json& wert, const std::array<std::string_view, N>& texte) {
    std::string erwartet = "one of ";
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) erwartet += ", ";
        erwartet += "`" + std::string(texte[i]) + "`";
    }
    if (!wert.is_string()) return std::unexpected(typfehler(wert, erwartet));
    const std::string& text = wert.get_ref<const std::string&>();
    for (std::size_t i = 0; i < N; ++i) {
        if (texte[i] == text) return static_cast<Enum>(i);
    }
    return std::unexpected("unknown variant `" + text + "`, expected " + erwartet);
}

constexpr std::array<std::string_view, 3> wahltexte{"meine", "server", "beide"};
constexpr std::array<std::string_view, 3> schreibungstexte{"sensitive", "insensitive", "adaptive"};
constexpr std::array<std::string_view, 3> ausloesungstexte{"immediate", "delimiter-keep", "delimiter-drop"};

constexpr std::array<std::string_view, 8> eingabefelder{"id",    "gruppe",     "titel",      "kuerzel",
                                                        "aktiv", "schreibung", "ausloesung", "inhalt"};

// Sets one member of the record; `gesehen` collects the members read.
std::expected<void, std::string> eingabefeld_setzen(BausteinEingabe& eingabe, std::size_t index, const Json& wert) {
    const auto uebernehmen = [&](auto gelesen, auto& ziel) -> std::expected<void, std::string> {
        if (!gelesen) return std::unexpected(im_feld(std::move(gelesen.error()), eingabefelder[index]));
        ziel = std::move(*gelesen);
        return {};
    };
    switch (index) {
        case 0:
            return uebernehmen(optional_aus(wert, name_aus), eingabe.id);
        case 1:
            return uebernehmen(name_aus(wert), eingabe.gruppe);
        case 2:
            return uebernehmen(text_aus(wert), eingabe.titel);
        case 3:
            return uebernehmen(optional_aus(wert, text_aus), eingabe.kuerzel);
        case 4:
            return uebernehmen(argument::Wahrheit::lesen(wert), eingabe.aktiv);
        case 5:
            return uebernehmen(variante_aus<kern::Schreibung>(wert, schreibungstexte), eingabe.schreibung);
        case 6:
            return uebernehmen(variante_aus<kern::Ausloesung>(wert, ausloesungstexte), eingabe.ausloesung);
        default:
            return uebernehmen(text_aus(wert), eingabe.inhalt);
    }
}

}  // namespace

std::string_view wahl_text(Wahl wahl) {
    return wahltexte[static_cast<std::size_t>(wahl)];
}

Gelesen<Wahl> wahl_lesen(const Json& wert) {
    return variante_aus<Wahl>(wert, wahltexte);
}

Gelesen<BausteinEingabe> baustein_eingabe_lesen(const Json& wert) {
    BausteinEingabe eingabe;
    if (wert.is_array()) {
        if (wert.size() != eingabefelder.size()) {
            return std::unexpected("invalid length " + std::to_string(wert.size()) +
                                   ", expected struct BausteinEingabe with 8 elements");
        }
        for (std::size_t i = 0; i < eingabefelder.size(); ++i) {
            if (auto ok = eingabefeld_setzen(eingabe, i, wert[i]); !ok) return std::unexpected(ok.error());
        }
        return eingabe;
    }
    if (!wert.is_object()) return std::unexpected(typfehler(wert, "struct BausteinEingabe"));
    std::array<bool, 8> gesehen{};
    for (const auto& [schluessel, feld] : wert.items()) {
        for (std::size_t i = 0; i < eingabefelder.size(); ++i) {
            if (eingabefelder[i] != schluessel) continue;
            if (auto ok = eingabefeld_setzen(eingabe, i, feld); !ok) return std::unexpected(ok.error());
            gesehen[i] = true;
        }
    }
    for (const std::size_t pflicht : {1, 2, 4, 7}) {
        if (!gesehen[pflicht]) return std::unexpected("missing field `" + std::string(eingabefelder[pflicht]) + "`");
    }
    return eingabe;
}

namespace argument {

Gelesen<std::string> Text::lesen(const Json& wert) {
    return text_aus(wert);
}

Gelesen<std::string> Name::lesen(const Json& wert) {
    return name_aus(wert);
}

Gelesen<std::optional<std::string>> OptionalText::lesen(const Json& wert) {
    return optional_aus(wert, text_aus);
}

Gelesen<std::optional<std::string>> OptionalName::lesen(const Json& wert) {
    return optional_aus(wert, name_aus);
}

Gelesen<bool> Wahrheit::lesen(const Json& wert) {
    if (!wert.is_boolean()) return std::unexpected(typfehler(wert, "a boolean"));
    return wert.get<bool>();
}

Gelesen<std::uint32_t> Zahl32::lesen(const Json& wert) {
    constexpr auto hoechstens = std::numeric_limits<std::uint32_t>::max();
    if (wert.is_number_unsigned()) {
        const auto zahl = wert.get<std::uint64_t>();
        if (zahl <= hoechstens) return static_cast<std::uint32_t>(zahl);
    } else if (wert.is_number_integer()) {
        // Only a written minus sign gives a signed number; "-0" is zero.
        if (wert.get<std::int64_t>() == 0) return 0U;
    } else {
        return std::unexpected(typfehler(wert, "u32"));
    }
    return std::unexpected("invalid value: " + kern::json_art(wert) + ", expected u32");
}

Gelesen<std::vector<std::string>> Textliste::lesen(const Json& wert) {
    if (!wert.is_array()) return std::unexpected(typfehler(wert, "a sequence"));
    std::vector<std::string> texte;
    texte.reserve(wert.size());
    for (const Json& element : wert) {
        auto text = text_aus(element);
        if (!text) return std::unexpected(text.error());
        texte.push_back(std::move(*text));
    }
    return texte;
}

Gelesen<std::vector<std::string>> Pfadliste::lesen(const Json& wert) {
    auto texte = Textliste::lesen(wert);
    if (!texte) return texte;
    for (std::size_t i = 0; i < texte->size(); ++i) {
        if (auto ok = name_aus(wert[i]); !ok) return std::unexpected(ok.error());
    }
    return texte;
}

Gelesen<kern::Werte> Textobjekt::lesen(const Json& wert) {
    if (!wert.is_object()) return std::unexpected(typfehler(wert, "a map"));
    kern::Werte werte;
    for (const auto& [schluessel, feld] : wert.items()) {
        auto text = text_aus(feld);
        if (!text) return std::unexpected(text.error());
        werte.emplace(schluessel, std::move(*text));
    }
    return werte;
}

Gelesen<Einstellungen> Einstellungswerte::lesen(const Json& wert) {
    auto werte = einstellungen_aus_json(wert);
    if (werte && werte->basisordner && werte->basisordner->native().find('\0') != std::string::npos) {
        return std::unexpected(im_feld("invalid value: " + kern::json_art(Json(werte->basisordner->native())) +
                                           ", expected a text without NUL characters",
                                       "basisordner"));
    }
    return werte;
}

}  // namespace argument
}  // namespace kerbo::app
