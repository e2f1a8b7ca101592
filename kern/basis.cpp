// Reading a base folder into groups and snippets, and ranking snippets for a query.
#include "kern/basis.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// One bit per byte of a comparison's result, set where the comparison held.
template <typename Ergebnis>
unsigned bits(Ergebnis ergebnis) {
    static_assert(sizeof ergebnis == sizeof(Block));
#ifdef __SSE2__
    return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(ergebnis)));
#else
    unsigned maske = 0;
    for (std::size_t j = 0; j < sizeof(Block); ++j) maske |= (ergebnis[j] != 0 ? 1u : 0u) << j;
    return maske;
#endif
}

// The two-byte capitals whose lower-case letter is 0x20 further on in their second byte, under the same first
// byte: those of Latin-1 (but ×), Greek Α to Ο, Cyrillic А to П.
struct Grossbereich {
    unsigned char erstes;
    unsigned char von;
    unsigned char bis;
    unsigned char ausser;
};
constexpr Grossbereich einfache_grosse[] = {{0xC3, 0x80, 0x9E, 0x97}, {0xCE, 0x91, 0x9F, 0}, {0xD0, 0x90, 0x9F, 0}};

// A byte of a text in lower case when it stands after `vorher`, for the capitals above and A to Z; any other byte
// stays. Lower-casing changes only bytes without the bit 0x20, and only by adding it.
inline unsigned char klein_byte(unsigned char vorher, unsigned char byte) {
    if (static_cast<unsigned char>(byte - 'A') < 26) return byte | 0x20;
    if (byte < 0x80) return byte;
    for (const Grossbereich& e : einfache_grosse) {
        if (vorher == e.erstes && byte >= e.von && byte <= e.bis && byte != e.ausser) return byte | 0x20;
    }
    return byte;
}

// klein_byte for 16 bytes at once, each after the byte before it in `vorher`.
Block klein_bytes(Block vorher, Block bytes) {
    const auto alle = [](unsigned char wert) { return wert - Block{}; };
    auto gross = (bytes - alle('A')) < alle(26);
    // Unrolled, so that the bounds are constants the compiler spreads over a block once, outside a caller's loop.
#pragma GCC unroll 4
    for (const Grossbereich& e : einfache_grosse) {
        gross |=
            (vorher == alle(e.erstes)) & (bytes >= alle(e.von)) & (bytes <= alle(e.bis)) & (bytes != alle(e.ausser));
    }
    return bytes | (reinterpret_cast<Block>(gross) & alle(0x20));
}

// Whether `klein` is `text` with klein_byte applied to each byte: then the search can read the text itself.
bool klein_durch_bytes(std::string_view text, std::string_view klein) {
    const std::size_t n = text.size();
    if (n != klein.size()) return false;
    if (n == 0) return true;
    const auto* daten = reinterpret_cast<const unsigned char*>(text.data());
    const auto* ziel = reinterpret_cast<const unsigned char*>(klein.data());
    if (klein_byte(0, daten[0]) != ziel[0]) return false;
    std::size_t i = 1;
    for (; i + sizeof(Block) <= n; i += sizeof(Block)) {
        Block vorher;
        Block bytes;
        Block erwartet;
        std::memcpy(&vorher, daten + i - 1, sizeof(Block));
        std::memcpy(&bytes, daten + i, sizeof(Block));
        std::memcpy(&erwartet, ziel + i, sizeof(Block));
        if (bits(klein_bytes(vorher, bytes) == erwartet) != 0xFFFF) return false;
    }
    for (; i < n; ++i) {
        if (klein_byte(daten[i - 1], daten[i]) != ziel[i]) return false;
    }
    return true;
}

// Whether `text` holds the letter `klein` (a to z) or its capital: 64 bytes at a time, each with the bit 0x20 set.
bool buchstabe_enthalten(std::string_view text, unsigned char klein) {
    const auto* daten = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    if (n < sizeof(Block)) {
        for (std::size_t i = 0; i < n; ++i) {
            if ((daten[i] | 0x20) == klein) return true;
        }
        return false;
    }
    const Block gesucht = klein - Block{};
    const auto passend = [&](std::size_t i) {
        Block block;
        std::memcpy(&block, daten + i, sizeof(Block));
        return (block | 0x20) == gesucht;
    };
    std::size_t i = 0;
    for (; i + 4 * sizeof(Block) <= n; i += 4 * sizeof(Block)) {
        if (bits(passend(i) | passend(i + 16) | passend(i + 32) | passend(i + 48)) != 0) return true;
    }
    for (; i + sizeof(Block) <= n; i += sizeof(Block)) {
        if (bits(passend(i)) != 0) return true;
    }
    // The last bytes in a block that overlaps the one before.
    return i < n && bits(passend(n - sizeof(Block))) != 0;
}

// Tests 16 starting positions at a time on the first and the last byte of `teil` before comparing the rest.
// Searching for the first byte alone (as std::string_view::find does) stops at nearly every letter when it
// is a frequent one, and a query is searched through every snippet's text at each keystroke. Without case, both
// sides are compared with the bit 0x20 set, which lets through every byte that lower-cases to the one sought
// (and a few others), and a place that passes is compared byte for byte in lower case.
template <bool ohne_gross>
bool enthaelt_in(std::string_view text, std::string_view teil) {
    const std::size_t k = teil.size();
    if (k == 0) return true;
    if (k > text.size()) return false;
    const auto* daten = reinterpret_cast<const unsigned char*>(text.data());
    if (k == 1) {
        const auto byte = static_cast<unsigned char>(teil[0]);
        // A letter a to z is sought as itself and as its capital, in one pass; nothing else lower-cases to it. Any
        // other byte of a query alone is only ever itself in lower case, but the second byte of a character.
        if (ohne_gross && static_cast<unsigned char>(byte - 'a') < 26) return buchstabe_enthalten(text, byte);
        if (!ohne_gross || byte < 0x80) return std::memchr(daten, byte, text.size()) != nullptr;
    }
    constexpr unsigned char bit = ohne_gross ? 0x20 : 0;
    const auto erstes = static_cast<unsigned char>(teil.front() | bit);
    const auto letztes = static_cast<unsigned char>(teil.back() | bit);
    const auto passt = [&](std::size_t i) {
        if constexpr (ohne_gross) {
            unsigned char vorher = i > 0 ? daten[i - 1] : 0;
            for (std::size_t j = 0; j < k; ++j) {
                if (klein_byte(vorher, daten[i + j]) != static_cast<unsigned char>(teil[j])) return false;
                vorher = daten[i + j];
            }
            return true;
        } else {
            return std::memcmp(daten + i + 1, teil.data() + 1, k - 2) == 0;
        }
    };
    const Block erste_bytes = erstes - Block{};
    const Block letzte_bytes = letztes - Block{};
    const std::size_t anfaenge = text.size() - k + 1;
    std::size_t i = 0;
    for (; i + sizeof(Block) <= anfaenge; i += sizeof(Block)) {
        Block vorne;
        Block hinten;
        std::memcpy(&vorne, daten + i, sizeof(Block));
        std::memcpy(&hinten, daten + i + k - 1, sizeof(Block));
        if constexpr (ohne_gross) {
            vorne |= bit;
            hinten |= bit;
        }
        for (unsigned passend = bits((vorne == erste_bytes) & (hinten == letzte_bytes)); passend != 0;
             passend &= passend - 1) {
            if (passt(i + static_cast<std::size_t>(__builtin_ctz(passend)))) return true;
        }
    }
    for (; i < anfaenge; ++i) {
        if ((daten[i] | bit) == erstes && (daten[i + k - 1] | bit) == letztes && passt(i)) return true;
    }
    return false;
}

bool enthaelt(std::string_view text, std::string_view teil) {
    return enthaelt_in<false>(text, teil);
}

// The one ranking; whether the title and the text contain the query is asked only when the tests before failed,
// so that a caller who lower-cases them on demand does so as late as possible.
template <typename TitelEnthaelt, typename InhaltEnthaelt>
std::optional<int> rang(std::string_view q, std::string_view kuerzel, TitelEnthaelt&& titel_enthaelt,
                        InhaltEnthaelt&& inhalt_enthaelt) {
    if (kuerzel == q) return 0;
    if (kuerzel.starts_with(q)) return 1;
    if (titel_enthaelt()) return 2;
    if (enthaelt(kuerzel, q)) return 3;
    if (inhalt_enthaelt()) return 4;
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
        vorbereitet, kuerzel, [&] { return enthaelt(unicode::klein(baustein.titel), vorbereitet); },
        [&] { return enthaelt(unicode::klein(baustein.inhalt), vorbereitet); });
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
constexpr std::uint32_t ohne_gross = UINT32_MAX - 1;

std::array<std::string_view, 3> suchfelder(const Baustein& b) {
    return {b.kuerzel ? std::string_view(*b.kuerzel) : std::string_view(), b.titel, b.inhalt};
}

}  // namespace

Suchindex::Suchindex(std::span<const Baustein> bausteine) : bausteine_(bausteine) {
    // The lower-cased forms kept, one after the other, in one block reserved for all fields at once (a lower-cased
    // text is rarely longer), so it is seldom moved while it fills.
    std::size_t platz = sizeof(std::string);
    for (const Baustein& b : bausteine) {
        for (const std::string_view feld : suchfelder(b)) platz += feld.size();
    }
    klein_.reserve(platz);
    enden_.reserve(3 * bausteine.size());
    for (const Baustein& b : bausteine) {
        const std::array<std::string_view, 3> felder = suchfelder(b);
        for (std::size_t f = 0; f < felder.size(); ++f) {
            const std::size_t vorher = klein_.size();
            unicode::klein_anhaengen(klein_, felder[f]);
            const std::string_view klein = std::string_view(klein_).substr(vorher);
            std::uint32_t ende = static_cast<std::uint32_t>(klein_.size());
            // Past what an offset can name (far more text than a store can hold), a field is searched as it is.
            if (klein == felder[f] || klein_.size() >= ohne_gross) {
                ende = eigen;
            } else if (f > 0 && klein_durch_bytes(felder[f], klein)) {
                // The title and the text are only searched in: most hold capitals, few other than A to Z and those
                // of Latin-1, and a copy of each would take as much room again as the snippets' texts.
                ende = ohne_gross;
            }
            if (ende == eigen || ende == ohne_gross) klein_.resize(vorher);
            enden_.push_back(ende);
        }
    }
    // Reserved for every field, but kept only for those that need their lower-cased form (often few).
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
        std::array<bool, 3> wie_geschrieben{};
        for (std::size_t f = 0; f < 3; ++f) {
            const std::uint32_t ende = enden_[3 * i + f];
            if (ende == eigen || ende == ohne_gross) {
                wie_geschrieben[f] = ende == ohne_gross;
                continue;
            }
            formen[f] = std::string_view(klein_).substr(anfang, ende - anfang);
            anfang = ende;
        }
        const auto enthaelt_form = [&](std::size_t f) {
            return wie_geschrieben[f] ? enthaelt_in<true>(formen[f], q) : enthaelt_in<false>(formen[f], q);
        };
        return rang(
            q, formen[0], [&] { return enthaelt_form(1); }, [&] { return enthaelt_form(2); });
    });
}

}  // namespace kerbo::kern
