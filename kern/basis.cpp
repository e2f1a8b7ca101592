// Reading a base folder into groups and snippets, and ranking snippets for a query.
#include "kern/basis.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#include "kern/bausteindateien.hpp"
#include "kern/betriebsfehler.hpp"
#include "kern/dateien.hpp"
#include "kern/sprache.hpp"
#include "kern/unicode.hpp"

namespace kerbo::kern {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view endung = ".md";

// Up to this many groups are listed before any file is read; each keeps a folder open meanwhile.
constexpr std::size_t vorab_gelistet = 64;

std::string titel_aus_dateiname(std::string_view name) {
    while (name.ends_with(endung)) name.remove_suffix(endung.size());
    return std::string(name);
}

// `puffer` holds each file while it is read and parsed; only the snippet's own text is copied out of it.
void gruppe_laden(const std::string& gruppe, Gruppendateien& gruppendateien, Basisinhalt& inhalt, std::string& puffer) {
    std::vector<Baustein>& bausteine = inhalt.bausteine;
    for (const std::string& pfad : gruppendateien.nicht_utf8()) inhalt.nicht_utf8.push_back(pfad);
    for (Ordnereintrag& datei : gruppendateien.dateien_nehmen()) {
        if (!gruppendateien.lesen_in(datei, puffer) || !unicode::ist_gueltig(puffer)) continue;
        Bausteintext gelesen = baustein_aus_text(std::string_view(puffer));
        Baustein& baustein = bausteine.emplace_back();
        // Made at its exact size: a string that grows out of its inner buffer takes at least twice that room.
        baustein.id = std::string(gruppe.size() + 1 + datei.name.size(), '/');
        gruppe.copy(baustein.id.data(), gruppe.size());
        datei.name.copy(baustein.id.data() + gruppe.size() + 1, datei.name.size());
        baustein.gruppe = gruppe;
        baustein.titel = gelesen.kopf.titel ? std::move(*gelesen.kopf.titel) : titel_aus_dateiname(datei.name);
        baustein.kuerzel = std::move(gelesen.kopf.kuerzel);
        baustein.aktiv = gelesen.kopf.aktiv;
        baustein.schreibung = gelesen.kopf.schreibung;
        baustein.typ = std::move(gelesen.kopf.typ);
        baustein.ausloesung = gelesen.kopf.ausloesung;
        baustein.inhalt = std::move(gelesen.inhalt);
        baustein.pfad = std::move(datei.pfad);
    }
}

using Block = unsigned char __attribute__((vector_size(16)));

// Tests 16 starting positions at a time on the first and the last byte of `teil` before comparing the rest.
// Searching for the first byte alone (as std::string_view::find does) stops at nearly every letter when it
// is a frequent one, and a query is searched through every snippet's text at each keystroke.
bool enthaelt(std::string_view text, std::string_view teil) {
    const std::size_t k = teil.size();
    if (k == 0) return true;
    if (k > text.size()) return false;
    if (k == 1) return std::memchr(text.data(), teil[0], text.size()) != nullptr;
    const auto* daten = reinterpret_cast<const unsigned char*>(text.data());
    const auto erstes = static_cast<unsigned char>(teil.front());
    const auto letztes = static_cast<unsigned char>(teil.back());
    const auto rest_gleich = [&](std::size_t i) { return std::memcmp(daten + i + 1, teil.data() + 1, k - 2) == 0; };
    const Block erste_bytes = erstes - Block{};
    const Block letzte_bytes = letztes - Block{};
    const std::size_t anfaenge = text.size() - k + 1;
    std::size_t i = 0;
    for (; i + sizeof(Block) <= anfaenge; i += sizeof(Block)) {
        Block vorne;
        Block hinten;
        std::memcpy(&vorne, daten + i, sizeof(Block));
        std::memcpy(&hinten, daten + i + k - 1, sizeof(Block));
        const auto passend = (vorne == erste_bytes) & (hinten == letzte_bytes);
        std::uint64_t haelften[2];
        std::memcpy(haelften, &passend, sizeof haelften);
        if ((haelften[0] | haelften[1]) == 0) continue;
        for (std::size_t j = 0; j < sizeof(Block); ++j) {
            if (passend[j] != 0 && rest_gleich(i + j)) return true;
        }
    }
    for (; i < anfaenge; ++i) {
        if (daten[i] == erstes && daten[i + k - 1] == letztes && rest_gleich(i)) return true;
    }
    return false;
}

// The one ranking; the title and the text are asked for only when the tests before them failed, so that a
// caller who lower-cases them on demand does so as late as possible.
template <typename Titel, typename Inhalt>
std::optional<int> rang(std::string_view q, std::string_view kuerzel, Titel&& titel, Inhalt&& inhalt) {
    if (kuerzel == q) return 0;
    if (kuerzel.starts_with(q)) return 1;
    if (enthaelt(titel(), q)) return 2;
    if (enthaelt(kuerzel, q)) return 3;
    if (enthaelt(inhalt(), q)) return 4;
    return std::nullopt;
}

// A stable sort by rank: one bucket per rank, filled in list order.
template <typename Rang>
std::vector<std::size_t> nach_rang(std::size_t anzahl, Rang&& rang_von) {
    std::array<std::vector<std::size_t>, 5> faecher;
    for (std::size_t i = 0; i < anzahl; ++i) {
        if (const std::optional<int> r = rang_von(i)) faecher[static_cast<std::size_t>(*r)].push_back(i);
    }
    std::vector<std::size_t> treffer;
    for (const auto& fach : faecher) treffer.insert(treffer.end(), fach.begin(), fach.end());
    return treffer;
}

std::vector<std::size_t> alle(std::size_t anzahl) {
    std::vector<std::size_t> positionen(anzahl);
    for (std::size_t i = 0; i < anzahl; ++i) positionen[i] = i;
    return positionen;
}

// A file standing where a folder of the path should be fails as "not a directory", like the base folder
// being a file itself; only the latter is a folder that exists but cannot be listed.
bool fehlt(const fs::path& basis, std::error_code fehler) {
    if (fehler == std::errc::no_such_file_or_directory) return true;
    if (fehler != std::errc::not_a_directory) return false;
    std::error_code status_fehler;
    return fs::status(basis, status_fehler).type() == fs::file_type::not_found;
}

}  // namespace

Basisinhalt basisordner_laden(const fs::path& basis) {
    Basisinhalt inhalt;
    auto gruppen = gruppen_finden(basis, Gruppenfolge::ohne_gross_klein, &inhalt.nicht_utf8);
    if (!gruppen) {
        const std::string pfad = name_als_text(basis.native());
        if (fehlt(basis, gruppen.error())) {
            inhalt.fehler = uebersetzen("base.missing", {{"path", pfad}});
        } else {
            inhalt.fehler =
                uebersetzen("base.unreadable", {{"path", pfad}, {"error", betriebsfehler_text(gruppen.error())}});
        }
        return inhalt;
    }
    std::string puffer;
    inhalt.gruppen.reserve(gruppen->size());
    if (gruppen->size() <= vorab_gelistet) {
        // All groups listed first, each keeping its folder open: the list of snippets is then made once at its
        // final size instead of being moved to ever larger memory while it fills.
        std::vector<Gruppendateien> gelistet;
        gelistet.reserve(gruppen->size());
        std::size_t dateien = 0;
        for (const Ordnereintrag& gruppe : *gruppen) {
            dateien += gelistet.emplace_back(gruppe.pfad).dateien().size();
        }
        inhalt.bausteine.reserve(dateien);
        for (std::size_t i = 0; i < gruppen->size(); ++i) {
            inhalt.gruppen.push_back((*gruppen)[i].name);
            gruppe_laden((*gruppen)[i].name, gelistet[i], inhalt, puffer);
        }
        return inhalt;
    }
    for (Ordnereintrag& gruppe : *gruppen) {
        inhalt.gruppen.push_back(gruppe.name);
        Gruppendateien gruppendateien(gruppe.pfad);
        gruppe_laden(gruppe.name, gruppendateien, inhalt, puffer);
    }
    return inhalt;
}

std::string suchanfrage_vorbereiten(std::string_view anfrage) {
    return unicode::klein(unicode::trimmen(anfrage));
}

std::optional<int> suchrang(std::string_view vorbereitet, const Baustein& baustein) {
    const std::string kuerzel = unicode::klein(baustein.kuerzel.value_or(""));
    return rang(
        vorbereitet, kuerzel, [&] { return unicode::klein(baustein.titel); },
        [&] { return unicode::klein(baustein.inhalt); });
}

std::vector<const Baustein*> bausteine_suchen(std::span<const Baustein> bausteine, std::string_view anfrage) {
    const std::string q = suchanfrage_vorbereiten(anfrage);
    const std::vector<std::size_t> positionen =
        q.empty() ? alle(bausteine.size())
                  : nach_rang(bausteine.size(), [&](std::size_t i) { return suchrang(q, bausteine[i]); });
    std::vector<const Baustein*> treffer;
    treffer.reserve(positionen.size());
    for (const std::size_t i : positionen) treffer.push_back(&bausteine[i]);
    return treffer;
}

namespace {

constexpr std::uint32_t eigen = UINT32_MAX;

std::array<std::string_view, 3> suchfelder(const Baustein& b) {
    return {b.kuerzel ? std::string_view(*b.kuerzel) : std::string_view(), b.titel, b.inhalt};
}

}  // namespace

Suchindex::Suchindex(std::span<const Baustein> bausteine) : bausteine_(bausteine) {
    // The lower-cased forms that differ from their fields, one after the other, in one block reserved for all
    // fields at once (a lower-cased text is rarely longer), so it is seldom moved while it fills.
    std::size_t platz = sizeof(std::string);
    for (const Baustein& b : bausteine) {
        for (const std::string_view feld : suchfelder(b)) platz += feld.size();
    }
    klein_.reserve(platz);
    enden_.reserve(3 * bausteine.size());
    for (const Baustein& b : bausteine) {
        for (const std::string_view feld : suchfelder(b)) {
            const std::size_t vorher = klein_.size();
            unicode::klein_anhaengen(klein_, feld);
            // Past what an offset can name (far more text than a store can hold), a field is searched as it is.
            const bool gleich = std::string_view(klein_).substr(vorher) == feld || klein_.size() >= eigen;
            if (gleich) klein_.resize(vorher);
            enden_.push_back(gleich ? eigen : static_cast<std::uint32_t>(klein_.size()));
        }
    }
    // Reserved for every field, but kept only for those that differ from their lower-cased form (often few: most
    // texts are written in lower case).
    if (klein_.capacity() - klein_.size() > klein_.size() / 16) {
        std::string knapp;
        knapp.reserve(std::max(klein_.size(), sizeof(std::string)));
        knapp.append(klein_);
        klein_.swap(knapp);
    }
}

std::vector<std::size_t> Suchindex::suchen(std::string_view anfrage) const {
    const std::string q = suchanfrage_vorbereiten(anfrage);
    if (q.empty()) return alle(bausteine_.size());
    // The snippets are ranked in list order, so where each lower-cased form begins follows from the one before.
    std::size_t anfang = 0;
    return nach_rang(bausteine_.size(), [&](std::size_t i) {
        std::array<std::string_view, 3> formen = suchfelder(bausteine_[i]);
        for (std::size_t f = 0; f < 3; ++f) {
            const std::uint32_t ende = enden_[3 * i + f];
            if (ende == eigen) continue;
            formen[f] = std::string_view(klein_).substr(anfang, ende - anfang);
            anfang = ende;
        }
        return rang(
            q, formen[0], [&] { return formen[1]; }, [&] { return formen[2]; });
    });
}

}  // namespace kerbo::kern
