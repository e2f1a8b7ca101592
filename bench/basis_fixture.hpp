// A large, deterministic snippet collection for benchmarks: in memory, and written out as a base folder that
// loads back into exactly the same snippets.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kern/bausteine.hpp"
#include "kern/dateien.hpp"

namespace kerbo::bench {

// splitmix64: the same numbers with every compiler and library, unlike the standard distributions.
class Zufall {
  public:
    explicit Zufall(std::uint64_t saat) : zustand_(saat) {}
    std::uint64_t naechste() {
        std::uint64_t z = (zustand_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 to grenze - 1.
    std::size_t unter(std::size_t grenze) { return static_cast<std::size_t>(naechste() % grenze); }

  private:
    std::uint64_t zustand_;
};

inline constexpr std::array<std::string_view, 40> beispielwoerter = {
    "Gruss",      "freundlichen", "Rechnung", "Adresse",  "Termin",    "Bestätigung", "Grüsse",   "Kunde",
    "Angebot",    "Lieferung",    "Zahlung",  "Mahnung",  "Danke",     "Anfrage",     "Büro",     "Öffnungszeiten",
    "Telefon",    "Ihre",         "unsere",   "mit",      "und",       "für",         "den",      "Auftrag",
    "Bestellung", "Rückfrage",    "Vertrag",  "Hinweis",  "Kündigung", "Konto",       "Signatur", "Straße",
    "Meeting",    "invoice",      "regards",  "schedule", "Καλημέρα",  "merci",       "cordiali", "saluti",
};

// Stems of the abbreviations; one per block of 100 snippets, so that the shortened ones are beginnings of others.
inline constexpr std::array<std::string_view, 16> kuerzelstaemme = {
    "mfg", "adr", "gru", "ter", "rec", "ang", "lie", "zah", "mah", "dan", "anf", "bur", "off", "tel", "sig", "kon",
};

inline std::string zahl_mit_breite(std::size_t zahl, int breite) {
    std::string text = std::to_string(zahl);
    if (static_cast<int>(text.size()) < breite) text.insert(0, static_cast<std::size_t>(breite) - text.size(), '0');
    return text;
}

inline std::string beispieltext(Zufall& zufall, std::size_t min_woerter, std::size_t max_woerter) {
    std::string text;
    const std::size_t anzahl = min_woerter + zufall.unter(max_woerter - min_woerter + 1);
    for (std::size_t i = 0; i < anzahl; ++i) {
        if (i > 0) text.push_back(zufall.unter(12) == 0 ? '\n' : ' ');
        text.append(beispielwoerter[zufall.unter(beispielwoerter.size())]);
    }
    return text;
}

// Two kinds of collections:
//  woerter  texts of 5 to 80 words from a mixed word list, most front matter keys only where they differ from the
//           defaults, various rules;
//  umlaute  texts as German users write them: 80 to 400 characters drawn evenly from a-z, the blank, ä, ö and ü
//           (so about one character in ten takes two bytes), and every file with all six front-matter keys
//           (`active: true`, `case: sensitive`, `type: plain`, `expand: immediate` written out).
enum class Beispielart { woerter, umlaute };

inline std::string_view beispielart_name(Beispielart art) {
    return art == Beispielart::umlaute ? "umlaute" : "woerter";
}

// `laenge` characters drawn evenly from a-z, the blank, ä, ö and ü.
inline std::string umlauttext(Zufall& zufall, std::size_t laenge) {
    static constexpr std::array<std::string_view, 30> zeichen = {
        "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",        "n",        "o",
        "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", " ", "\xC3\xA4", "\xC3\xB6", "\xC3\xBC",
    };
    std::string text;
    for (std::size_t i = 0; i < laenge; ++i) text.append(zeichen[zufall.unter(zeichen.size())]);
    return text;
}

// `anzahl` snippets spread evenly over `gruppen` groups, in the order basisordner_laden gives them for the
// folder that beispiel_schreiben writes at `basis`. Abbreviations are mostly distinct, with about 1 % taken
// twice and 1 % being the beginning of others; some snippets have none, some are inactive (in the woerter kind).
inline std::vector<kern::Baustein> beispiel_bausteine(std::size_t anzahl, std::size_t gruppen,
                                                      const std::filesystem::path& basis = {},
                                                      Beispielart beispielart = Beispielart::woerter) {
    Zufall zufall(0x6B6572626FULL);
    std::vector<kern::Baustein> bausteine;
    bausteine.reserve(anzahl);
    for (std::size_t g = 0; g < gruppen; ++g) {
        const std::size_t von = anzahl * g / gruppen;
        const std::size_t bis = anzahl * (g + 1) / gruppen;
        const std::string gruppe = "Gruppe " + zahl_mit_breite(g, 3);
        for (std::size_t i = von; i < bis; ++i) {
            kern::Baustein& b = bausteine.emplace_back();
            const std::string datei = "b" + zahl_mit_breite(i, 6) + ".md";
            b.id = gruppe + "/" + datei;
            b.gruppe = gruppe;
            b.titel = beispieltext(zufall, 1, 4) + " " + std::to_string(i);
            for (char& c : b.titel) {
                if (c == '\n') c = ' ';
            }
            const std::string stamm(kuerzelstaemme[(i / 100) % kuerzelstaemme.size()]);
            const std::size_t art = zufall.unter(100);
            if (art < 5) {
                b.kuerzel.reset();
            } else if (art < 6 && i > 0 && bausteine[i - 1].kuerzel) {
                b.kuerzel = bausteine[i - 1].kuerzel;
            } else if (art < 7) {
                b.kuerzel = stamm + zahl_mit_breite(i, 5).substr(0, 4);
            } else {
                b.kuerzel = stamm + zahl_mit_breite(i, 5);
            }
            b.pfad = basis / gruppe / datei;
            if (beispielart == Beispielart::umlaute) {
                // A title of letters and blanks that begins and ends with a letter, so it is written bare.
                b.titel = "Vorlage " + umlauttext(zufall, 4 + zufall.unter(20)) + " " + std::to_string(i);
                b.inhalt = umlauttext(zufall, 80 + zufall.unter(321));
                continue;
            }
            b.aktiv = zufall.unter(10) != 0;
            b.schreibung = std::array{kern::Schreibung::sensitive, kern::Schreibung::insensitive,
                                      kern::Schreibung::adaptive}[zufall.unter(3)];
            b.typ = zufall.unter(20) == 0 ? "html" : "plain";
            b.ausloesung = zufall.unter(4) == 0 ? kern::Ausloesung::delimiter_keep : kern::Ausloesung::immediate;
            b.inhalt = beispieltext(zufall, 5, 80);
        }
    }
    return bausteine;
}

// A snippet's file text: its front matter and its text.
inline std::string beispiel_dateitext(const kern::Baustein& b, Beispielart art = Beispielart::woerter) {
    if (art == Beispielart::umlaute) {
        std::string text = "---\ntitle: " + kern::kopfwert_schreiben(b.titel) + "\n";
        if (b.kuerzel) text += "shortcut: " + kern::kopfwert_schreiben(*b.kuerzel) + "\n";
        text += "active: true\ncase: sensitive\ntype: plain\nexpand: immediate\n---\n";
        return text + b.inhalt + "\n";
    }
    const kern::Kopf kopf{.typ = b.typ,
                          .titel = b.titel,
                          .kuerzel = b.kuerzel,
                          .aktiv = b.aktiv,
                          .schreibung = b.schreibung,
                          .ausloesung = b.ausloesung};
    return kern::baustein_als_text(kopf, b.inhalt);
}

// Writes each snippet to its file under `basis`; false when a file could not be written.
inline bool beispiel_schreiben(const std::filesystem::path& basis, std::span<const kern::Baustein> bausteine,
                               Beispielart art = Beispielart::woerter) {
    for (const kern::Baustein& b : bausteine) {
        std::error_code fehler;
        std::filesystem::create_directories(basis / b.gruppe, fehler);
        if (fehler) return false;
        if (!kern::datei_schreiben(basis / b.gruppe / std::filesystem::path(b.pfad).filename(),
                                   beispiel_dateitext(b, art))) {
            return false;
        }
    }
    return true;
}

// The floor under loading: what a plain reader does with the same files, in the same order: open, read, close,
// nothing else. The number of bytes read; none when a file could not be opened.
inline std::optional<std::size_t> boden_lesen(std::span<const std::string> pfade) {
    char puffer[65536];
    std::size_t bytes = 0;
    for (const std::string& pfad : pfade) {
        const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        for (ssize_t n; (n = ::read(fd, puffer, sizeof puffer)) > 0;) bytes += static_cast<std::size_t>(n);
        ::close(fd);
    }
    return bytes;
}

// The processor time of this thread, the kernel's work for it included: what a step costs, without the time that
// other programs on a busy machine take from it.
inline std::chrono::nanoseconds rechenzeit() {
    timespec zeit{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &zeit);
    return std::chrono::seconds(zeit.tv_sec) + std::chrono::nanoseconds(zeit.tv_nsec);
}

// Takes turns between the floor and the load in every iteration, so both see the same machine, and reports their
// processor times per iteration and the ratio of the load's to the floor's (counter "verhaeltnis").
template <typename Boden, typename Laden>
void zum_boden_messen(benchmark::State& state, Boden&& boden, Laden&& laden) {
    std::chrono::nanoseconds boden_zeit{};
    std::chrono::nanoseconds laden_zeit{};
    for (auto _ : state) {
        const auto anfang = rechenzeit();
        boden();
        const auto mitte = rechenzeit();
        laden();
        boden_zeit += mitte - anfang;
        laden_zeit += rechenzeit() - mitte;
    }
    const double n = static_cast<double>(state.iterations());
    const auto ms = [n](std::chrono::nanoseconds d) {
        return std::chrono::duration<double, std::milli>(d).count() / n;
    };
    state.counters["boden_ms"] = ms(boden_zeit);
    state.counters["laden_ms"] = ms(laden_zeit);
    state.counters["verhaeltnis"] = ms(laden_zeit) / ms(boden_zeit);
}

// A base folder in a fresh temporary folder holding beispiel_bausteine(anzahl, gruppen, …, art); removed at the end.
class Beispielbasis {
  public:
    Beispielbasis(std::size_t anzahl, std::size_t gruppen, Beispielart art = Beispielart::woerter) {
        std::string muster = (std::filesystem::temp_directory_path() / "kerbo-bench-XXXXXX").string();
        if (::mkdtemp(muster.data()) == nullptr) std::abort();
        ordner_ = muster;
        bausteine_ = beispiel_bausteine(anzahl, gruppen, pfad(), art);
        if (!beispiel_schreiben(pfad(), bausteine_, art)) {
            std::fputs("the benchmark's base folder could not be written\n", stderr);
            std::abort();
        }
    }
    Beispielbasis(const Beispielbasis&) = delete;
    Beispielbasis& operator=(const Beispielbasis&) = delete;
    ~Beispielbasis() {
        std::error_code fehler;
        std::filesystem::remove_all(ordner_, fehler);
    }

    std::filesystem::path pfad() const { return ordner_ / "Basis"; }
    // What loading the folder must give.
    const std::vector<kern::Baustein>& bausteine() const { return bausteine_; }
    // The paths of its snippet files in the order the loader reads them.
    std::vector<std::string> pfade() const {
        std::vector<std::string> pfade;
        for (const kern::Baustein& b : bausteine_) pfade.push_back(b.pfad);
        return pfade;
    }

  private:
    std::filesystem::path ordner_;
    std::vector<kern::Baustein> bausteine_;
};

}  // namespace kerbo::bench
