// Name checks for names from the account service: portable as Windows names before anything is created.
#include "kern/namen.hpp"

#include <algorithm>
#include <array>

#include "kern/unicode.hpp"

namespace kerbo::kern {
namespace {

constexpr std::string_view endung = ".md";

bool ist_steuerzeichen(char32_t z) {
    return z <= 0x1F || (z >= 0x7F && z <= 0x9F);
}

bool ist_richtungszeichen(char32_t z) {
    return (z >= 0x202A && z <= 0x202E) || (z >= 0x2066 && z <= 0x2069) || z == 0x200E || z == 0x200F || z == 0x061C;
}

bool ist_verbotene_klasse(char32_t z) {
    switch (unicode::kategorie(z)) {
        case unicode::Kategorie::Zl:
        case unicode::Kategorie::Zp:
        case unicode::Kategorie::Cf:
        case unicode::Kategorie::Co:
        case unicode::Kategorie::Cn:
            return true;
        default:
            return false;
    }
}

bool ist_verbotenes_zeichen(char32_t z) {
    return z < 0x80 && std::string_view(":<>\"/\\|?*").find(static_cast<char>(z)) != std::string_view::npos;
}

}  // namespace

std::expected<std::string, NamensFehler> name_pruefen(std::string_view name, bool endung_pflicht) {
    const std::string_view getrimmt = unicode::trimmen(name);
    if (getrimmt.empty()) return std::unexpected(NamensFehler::Leer);
    // Checked before normalising, which could otherwise turn bad bytes into a valid U+FFFD.
    if (!unicode::ist_gueltig(getrimmt)) return std::unexpected(NamensFehler::Zeichenklasse);
    std::string m = unicode::nfc(getrimmt);
    const auto zeichen = unicode::dekodieren(m);
    if (!zeichen) return std::unexpected(NamensFehler::Zeichenklasse);
    if (zeichen->size() > 100) return std::unexpected(NamensFehler::ZuLang);
    if (m.size() >= 256) return std::unexpected(NamensFehler::ZuVieleBytes);

    const auto pruefen = [&zeichen](bool (*verboten)(char32_t)) { return std::ranges::any_of(*zeichen, verboten); };
    if (pruefen(ist_steuerzeichen)) return std::unexpected(NamensFehler::Steuerzeichen);
    if (pruefen(ist_richtungszeichen)) return std::unexpected(NamensFehler::Richtungszeichen);
    if (pruefen(ist_verbotene_klasse)) return std::unexpected(NamensFehler::Zeichenklasse);
    if (pruefen(ist_verbotenes_zeichen)) return std::unexpected(NamensFehler::VerbotenesZeichen);
    if (m.starts_with('.')) return std::unexpected(NamensFehler::FuehrenderPunkt);

    std::string_view stamm = m;
    if (endung_pflicht) {
        if (!stamm.ends_with(endung)) return std::unexpected(NamensFehler::EndungFehlt);
        stamm.remove_suffix(endung.size());
    }
    if (name_vergleichsform(stamm).empty()) return std::unexpected(NamensFehler::Leer);
    if (stamm.ends_with(' ') || stamm.ends_with('.')) return std::unexpected(NamensFehler::EndeLeerOderPunkt);
    if (reservierter_name(m)) return std::unexpected(NamensFehler::Geraetename);
    return m;
}

std::string name_vergleichsform(std::string_view name) {
    const std::string zerlegt = unicode::nfd(name);
    return unicode::nfc(unicode::falten(unicode::trimmen(zerlegt)));
}

bool reservierter_name(std::string_view name) {
    std::string_view basis = name.substr(0, name.find('.'));
    while (basis.ends_with(' ')) basis.remove_suffix(1);
    const std::string gross = unicode::gross(basis);

    constexpr std::array<std::string_view, 6> geraete = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::ranges::find(geraete, gross) != geraete.end()) return true;

    if (!gross.starts_with("COM") && !gross.starts_with("LPT")) return false;
    const std::string_view nummer = std::string_view(gross).substr(3);
    constexpr std::array<std::string_view, 3> hochgestellt = {"\u00B9", "\u00B2", "\u00B3"};
    return (nummer.size() == 1 && nummer[0] >= '0' && nummer[0] <= '9') ||
           std::ranges::find(hochgestellt, nummer) != hochgestellt.end();
}

}  // namespace kerbo::kern
