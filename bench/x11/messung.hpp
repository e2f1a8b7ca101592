// What the desktop benchmarks share: medians and spreads, a process's processor time per thread from /proc, the
// moment the target window drew a text, the expansions in a log, and how far a typed text is from the expected one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/gemeinsam/warten.hpp"
#include "tests/x11/auswahlleser.hpp"
#include "tests/x11/desktop.hpp"
#include "tests/x11/fremdzwischenablage.hpp"
#include "tests/x11/motorwirt.hpp"

namespace kerbo::x11test {

inline double median(std::vector<double> werte) {
    if (werte.empty()) return 0;
    std::ranges::sort(werte);
    return werte[werte.size() / 2];
}
inline double p95(std::vector<double> werte) {
    if (werte.empty()) return 0;
    std::ranges::sort(werte);
    return werte[std::min(werte.size() - 1, static_cast<std::size_t>(0.95 * static_cast<double>(werte.size())))];
}

// Processor time (user and system) and wake-ups of one thread so far.
struct Fadenzeit {
    std::int64_t ns = 0;
    std::int64_t wecken = 0;  // times it was put on a processor after waiting
};

// Every thread of the process by its name and id, from the scheduler's own account.
inline std::map<std::string, Fadenzeit> faden_zeiten(int pid) {
    std::map<std::string, Fadenzeit> zeiten;
    const std::filesystem::path aufgaben = "/proc/" + std::to_string(pid) + "/task";
    std::error_code fehler;
    for (const auto& eintrag : std::filesystem::directory_iterator(aufgaben, fehler)) {
        std::ifstream plan(eintrag.path() / "schedstat");
        std::string name;
        std::getline(std::ifstream(eintrag.path() / "comm"), name);
        std::int64_t ns = 0, wartend = 0, laeufe = 0;
        if (!(plan >> ns >> wartend >> laeufe)) continue;
        zeiten[name + " " + eintrag.path().filename().string()] = {ns, laeufe};
    }
    return zeiten;
}

inline Fadenzeit summe(const std::map<std::string, Fadenzeit>& zeiten) {
    Fadenzeit s;
    for (const auto& [name, z] : zeiten) {
        s.ns += z.ns;
        s.wecken += z.wecken;
    }
    return s;
}

// What each thread used between two readings; threads that began meanwhile count from zero.
inline std::map<std::string, Fadenzeit> unterschied(const std::map<std::string, Fadenzeit>& vorher,
                                                    const std::map<std::string, Fadenzeit>& nachher) {
    std::map<std::string, Fadenzeit> d;
    for (const auto& [name, z] : nachher) {
        const auto alt = vorher.find(name);
        d[name] = alt == vorher.end() ? z : Fadenzeit{z.ns - alt->second.ns, z.wecken - alt->second.wecken};
    }
    return d;
}

inline std::int64_t cpu_ns(int pid) {
    return summe(faden_zeiten(pid)).ns;
}

inline long rss_kb(int pid) {
    std::ifstream ein("/proc/" + std::to_string(pid) + "/status");
    for (std::string zeile; std::getline(ein, zeile);)
        if (zeile.starts_with("VmRSS:")) return std::stol(zeile.substr(6));
    return 0;
}

// The moment the target window drew the first text for which the predicate holds, after the given line; the frame
// is reported a little after the text, so it is waited for, bounded.
inline std::optional<std::int64_t> gezeichnet_ab(Zielfenster& ziel, std::size_t ab,
                                                 const std::function<bool(const std::string&)>& passt) {
    const auto suchen = [&](const std::vector<std::string>& zeilen) -> std::optional<std::int64_t> {
        std::optional<long long> stand;
        for (std::size_t i = ab; i < zeilen.size(); ++i) {
            const auto j = nlohmann::json::parse(zeilen[i], nullptr, false);
            if (!j.is_object()) continue;
            if (!stand && j.contains("text") && passt(j["text"].get<std::string>()))
                stand = j["stand"].get<long long>();
            if (stand && j.contains("gezeichnet_ns") && j["stand"].get<long long>() >= *stand)
                return j["gezeichnet_ns"].get<std::int64_t>();
        }
        return std::nullopt;
    };
    ziel.kind().warten([&](const std::vector<std::string>& zeilen) { return suchen(zeilen).has_value(); }, 2s);
    return suchen(ziel.kind().zeilen());
}

// The number of "ausgeloest" lines of a log.
inline std::size_t ausgeloest(const std::filesystem::path& protokoll) {
    std::ifstream ein(protokoll);
    std::size_t anzahl = 0;
    for (std::string zeile; std::getline(ein, zeile);) anzahl += zeile.find(" ausgeloest ") != std::string::npos;
    return anzahl;
}

// Characters of the one text that are missing, extra or elsewhere in the other.
inline std::size_t abstand(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> zeile(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) zeile[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t links_oben = zeile[0];
        zeile[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t oben = zeile[j];
            zeile[j] = std::min({oben + 1, zeile[j - 1] + 1, links_oben + (a[i - 1] == b[j - 1] ? 0 : 1)});
            links_oben = oben;
        }
    }
    return zeile[b.size()];
}

inline std::u32string zeichen(const std::string& text) {
    std::u32string aus;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t z = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < n && i + k < text.size(); ++k)
            z = (z << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        aus += z;
        i += static_cast<std::size_t>(n);
    }
    return aus;
}

struct Ausdehnung {
    bool angekommen = false;
    bool zurueckgegeben = false;  // the other program's text was on the clipboard again
    std::optional<double> ms;     // from the last key pressed to the text drawn
};

// Types the abbreviation while another program owns the clipboard with the given text, and waits for the target
// window to show the expansion and for the log to tell its end.
inline Ausdehnung ausdehnen(Tipper& tipper, Zielfenster& ziel, const std::filesystem::path& protokoll,
                            std::size_t& laeufe, const std::string& getippt, const std::string& erwartet,
                            const std::string& fremdtext) {
    Ausdehnung a;
    ziel.leeren();
    Fremdbesitzer fremd({{"UTF8_STRING", "UTF8_STRING", 8, fremdtext}});
    const std::size_t ab = ziel.kind().zeilen().size();
    const auto anschlaege = tipper.tippen(getippt, {100ms, 40ms});
    if (!anschlaege || !ziel.warten_auf(erwartet) ||
        !test::warten_bis([&] { return ausgeloest(protokoll) > laeufe; }, grenze)) {
        std::fprintf(stderr, "the target shows \"%s\", the log %zu expansions\n", ziel.text().c_str(),
                     ausgeloest(protokoll));
        return a;
    }
    a.angekommen = true;
    laeufe = ausgeloest(protokoll);
    const auto zurueck = auswahl_lesen("UTF8_STRING");
    a.zurueckgegeben = zurueck && zurueck->bytes == fremdtext;
    if (const auto gezeigt = gezeichnet_ab(ziel, ab, [&](const std::string& t) { return t == erwartet; }))
        a.ms = static_cast<double>(*gezeigt - anschlaege->back().gedrueckt_ns) / 1e6;
    return a;
}

struct Nachtippen {
    std::size_t verloren_oder_versetzt = 0;
    int versuche_mit_fehlern = 0;
};

// Types the abbreviation and what follows it at 120 words a minute (10 keys a second), as often as asked, and counts
// the characters of the target window's text that are missing, extra or elsewhere against the expected text.
inline Nachtippen nachtippen(Tipper& tipper, Zielfenster& ziel, const std::filesystem::path& protokoll,
                             std::size_t& laeufe, const std::string& getippt, const std::string& erwartet_text,
                             int versuche) {
    Nachtippen n;
    const std::u32string erwartet = zeichen(erwartet_text);
    for (int v = 0; v < versuche; ++v) {
        ziel.leeren();
        tipper.tippen(getippt, {100ms, 40ms});
        test::warten_bis([&] { return ausgeloest(protokoll) > laeufe; }, grenze);
        laeufe = ausgeloest(protokoll);
        // Settled: no change for half a second.
        for (std::size_t zeilen = SIZE_MAX; zeilen != ziel.kind().zeilen().size();) {
            zeilen = ziel.kind().zeilen().size();
            std::this_thread::sleep_for(500ms);
        }
        const std::size_t fehler = abstand(erwartet, zeichen(ziel.text()));
        n.verloren_oder_versetzt += fehler;
        n.versuche_mit_fehlern += fehler > 0;
    }
    return n;
}

// Abbreviations the typed text never holds: "qz" and four letters.
inline void fuellen(const std::filesystem::path& basis, int anzahl) {
    for (int i = 0; i < anzahl; ++i) {
        std::string kuerzel = "qz";
        for (int n = i, stelle = 0; stelle < 4; ++stelle, n /= 26) kuerzel += static_cast<char>('a' + n % 26);
        baustein_schreiben(basis, {"f" + std::to_string(i), "Füller " + std::to_string(i), kuerzel, "Füllertext"});
    }
}

}  // namespace kerbo::x11test
