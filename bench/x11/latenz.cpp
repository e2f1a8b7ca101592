// Measures the engine host on the virtual desktop (run it inside scripts/desktop, as bench/x11/latenz does): the
// time from the typist's last key of an abbreviation to the expansion drawn in the target window, beside the same
// time for a plain key; the host's CPU per 1,000 plain keys with the idle CPU of as long a pause subtracted; its
// idle memory; and, typing on right after the abbreviation at 120 words a minute, how many keys end up lost or out
// of place. Base folders of 10 and 10,000 abbreviations that never occur in the typed text. Before every expansion
// another program owns the clipboard with a short text, which the expansion saves and gives back. With --kurz it
// runs a few trials on small base folders, prints no figures and only tells whether every expansion arrived.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/x11/auswahlleser.hpp"
#include "tests/x11/fremdablage.hpp"
#include "tests/x11/motorwirt.hpp"

namespace kerbo::x11test {
namespace {

const Bausteinvorlage gruss{"gruss", "Gruss", "mfg", "Mit freundlichen Grüssen"};

// Abbreviations the typed text never holds: "qz" and four letters.
void fuellen(const std::filesystem::path& basis, int anzahl) {
    for (int i = 0; i < anzahl; ++i) {
        std::string kuerzel = "qz";
        for (int n = i, stelle = 0; stelle < 4; ++stelle, n /= 26) kuerzel += static_cast<char>('a' + n % 26);
        baustein_schreiben(basis, {"f" + std::to_string(i), "Füller " + std::to_string(i), kuerzel, "Füllertext"});
    }
}

double median(std::vector<double> werte) {
    if (werte.empty()) return 0;
    std::ranges::sort(werte);
    return werte[werte.size() / 2];
}
double p95(std::vector<double> werte) {
    if (werte.empty()) return 0;
    std::ranges::sort(werte);
    return werte[std::min(werte.size() - 1, static_cast<std::size_t>(0.95 * static_cast<double>(werte.size())))];
}

// The time the host's threads spent on a CPU so far, in ns.
std::int64_t cpu_ns(int pid) {
    std::int64_t summe = 0;
    const std::filesystem::path aufgaben = "/proc/" + std::to_string(pid) + "/task";
    std::error_code fehler;
    for (const auto& eintrag : std::filesystem::directory_iterator(aufgaben, fehler)) {
        std::ifstream ein(eintrag.path() / "schedstat");
        std::int64_t ns = 0;
        if (ein >> ns) summe += ns;
    }
    return summe;
}

long rss_kb(int pid) {
    std::ifstream ein("/proc/" + std::to_string(pid) + "/status");
    for (std::string zeile; std::getline(ein, zeile);)
        if (zeile.starts_with("VmRSS:")) return std::stol(zeile.substr(6));
    return 0;
}

// The moment the target window drew the first text for which the predicate holds, after the given line.
std::optional<std::int64_t> gezeichnet_ab(Zielfenster& ziel, std::size_t ab,
                                          const std::function<bool(const std::string&)>& passt) {
    std::optional<long long> stand;
    const auto zeilen = ziel.kind().zeilen();
    for (std::size_t i = ab; i < zeilen.size(); ++i) {
        const auto j = nlohmann::json::parse(zeilen[i], nullptr, false);
        if (!j.is_object()) continue;
        if (!stand && j.contains("text") && passt(j["text"].get<std::string>())) stand = j["stand"].get<long long>();
        if (stand && j.contains("gezeichnet_ns") && j["stand"].get<long long>() >= *stand)
            return j["gezeichnet_ns"].get<std::int64_t>();
    }
    return std::nullopt;
}

// The number of "ausgeloest" lines of the host's log.
std::size_t ausgeloest(const std::filesystem::path& protokoll) {
    std::ifstream ein(protokoll);
    std::size_t anzahl = 0;
    for (std::string zeile; std::getline(ein, zeile);) anzahl += zeile.find(" ausgeloest ") != std::string::npos;
    return anzahl;
}

bool warten_bis(const std::function<bool()>& bedingung, std::chrono::milliseconds bis = grenze) {
    const auto ende = std::chrono::steady_clock::now() + bis;
    while (!bedingung()) {
        if (std::chrono::steady_clock::now() > ende) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Characters of the one text that are missing, extra or elsewhere in the other.
std::size_t abstand(const std::u32string& a, const std::u32string& b) {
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

std::u32string zeichen(const std::string& text) {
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

struct Ergebnis {
    int groesse = 0;
    std::vector<double> ausdehnung_ms;
    std::vector<double> taste_ms;
    double cpu_pro_1000_ms = 0;
    double leerlauf_ms = 0;
    long rss_kb = 0;
    int versuche_nachtippen = 0;
    std::size_t verloren_oder_versetzt = 0;
    int versuche_mit_fehlern = 0;
    bool vollstaendig = true;
    int versuche = 0;
    int zurueckgegeben = 0;  // expansions after which the other program's text was on the clipboard again
};

const std::string fremdtext = "Notiz vom Dienstag";

Ergebnis messen(int groesse, bool kurz) {
    Ergebnis e;
    e.groesse = groesse;
    test::TempOrdner ordner;
    const std::filesystem::path basis = ordner / "basis";
    baustein_schreiben(basis, gruss);
    fuellen(basis, groesse);
    Zielfenster ziel;
    const auto tipper = Tipper::verbinden();
    e.vollstaendig = false;
    if (!ziel.bereit() || tipper == nullptr) {
        std::fprintf(stderr, "latenz %d: no target window or typist\n", groesse);
        return e;
    }
    Motorwirt wirt(ordner);
    if (!wirt.bereit(*tipper, ziel)) {
        std::fprintf(stderr, "latenz %d: the host never expanded the probe; the target shows \"%s\"\n", groesse,
                     ziel.text().c_str());
        return e;
    }
    e.vollstaendig = true;
    const std::filesystem::path protokoll = ordner / "lokal" / "kerbo" / "logs" / "kerbo.log";
    std::size_t laeufe = ausgeloest(protokoll);
    const int versuche = kurz ? 3 : 30;
    e.versuche = versuche;
    const Takt mensch{100ms, 40ms};

    std::this_thread::sleep_for(1s);
    e.rss_kb = rss_kb(wirt.pid());

    for (int v = 0; v < versuche; ++v) {
        ziel.leeren();
        Fremdbesitzer fremd({{"UTF8_STRING", "UTF8_STRING", 8, fremdtext}});
        const std::size_t ab = ziel.kind().zeilen().size();
        const auto anschlaege = tipper->tippen(gruss.kuerzel, mensch);
        if (!anschlaege || !ziel.warten_auf(gruss.inhalt) ||
            !warten_bis([&] { return ausgeloest(protokoll) > laeufe; })) {
            std::fprintf(stderr, "latenz %d, trial %d: the target shows \"%s\", the log %zu expansions\n", groesse, v,
                         ziel.text().c_str(), ausgeloest(protokoll));
            e.vollstaendig = false;
            continue;
        }
        laeufe = ausgeloest(protokoll);
        const auto zurueck = auswahl_lesen("UTF8_STRING");
        e.zurueckgegeben += zurueck && zurueck->bytes == fremdtext;
        const auto sichtbar =
            gezeichnet_ab(ziel, ab, [](const std::string& t) { return t.find(gruss.inhalt) != std::string::npos; });
        if (sichtbar) e.ausdehnung_ms.push_back(static_cast<double>(*sichtbar - anschlaege->back().gedrueckt_ns) / 1e6);

        // The floor: a plain key to the screen, through the same desktop and beside the same host.
        ziel.leeren();
        const std::size_t ab_taste = ziel.kind().zeilen().size();
        const auto taste = tipper->tippen("x", mensch);
        if (!taste || !ziel.warten_auf("x")) {
            std::fprintf(stderr, "latenz %d, trial %d: the plain key shows \"%s\"\n", groesse, v, ziel.text().c_str());
            continue;
        }
        const auto gezeigt = gezeichnet_ab(ziel, ab_taste, [](const std::string& t) { return t == "x"; });
        if (gezeigt) e.taste_ms.push_back(static_cast<double>(*gezeigt - taste->back().gedrueckt_ns) / 1e6);
    }

    // CPU of plain keys, less the CPU of an idle pause as long.
    std::string text;
    const int tasten = kurz ? 100 : 1000;
    const std::string satz = "the quick brown fox jumps over the lazy dog ";
    while (static_cast<int>(text.size()) < tasten) text += satz;
    text.resize(static_cast<std::size_t>(tasten));
    ziel.leeren();
    const auto t0 = std::chrono::steady_clock::now();
    const std::int64_t vorher = cpu_ns(wirt.pid());
    tipper->tippen(text, {10ms, 4ms});
    ziel.warten_auf(text, 60s);
    std::this_thread::sleep_for(200ms);
    const std::int64_t getippt = cpu_ns(wirt.pid()) - vorher;
    const auto dauer = std::chrono::steady_clock::now() - t0;
    const std::int64_t leer_vorher = cpu_ns(wirt.pid());
    std::this_thread::sleep_for(dauer);
    const std::int64_t leer = cpu_ns(wirt.pid()) - leer_vorher;
    e.leerlauf_ms = static_cast<double>(leer) / 1e6;
    e.cpu_pro_1000_ms = static_cast<double>(getippt - leer) / 1e6 * 1000.0 / tasten;

    // Typing on right after the abbreviation at 120 words a minute: 10 keys a second.
    const std::string weiter = " und so weiter";
    const std::u32string erwartet = zeichen(gruss.inhalt + weiter);
    e.versuche_nachtippen = kurz ? 2 : 30;
    for (int v = 0; v < e.versuche_nachtippen; ++v) {
        ziel.leeren();
        tipper->tippen(gruss.kuerzel + weiter, mensch);
        warten_bis([&] { return ausgeloest(protokoll) > laeufe; });
        laeufe = ausgeloest(protokoll);
        // Settled: no change for half a second.
        for (std::size_t n = SIZE_MAX; n != ziel.kind().zeilen().size();) {
            n = ziel.kind().zeilen().size();
            std::this_thread::sleep_for(500ms);
        }
        const std::size_t fehler = abstand(erwartet, zeichen(ziel.text()));
        e.verloren_oder_versetzt += fehler;
        e.versuche_mit_fehlern += fehler > 0;
    }
    return e;
}

}  // namespace
}  // namespace kerbo::x11test

int main(int argc, char** argv) {
    using namespace kerbo::x11test;
    const bool kurz = argc > 1 && std::string(argv[1]) == "--kurz";
    std::vector<Ergebnis> ergebnisse;
    for (const int groesse : kurz ? std::vector<int>{10, 100} : std::vector<int>{10, 10000})
        ergebnisse.push_back(messen(groesse, kurz));
    bool alle = true;
    for (const Ergebnis& e : ergebnisse)
        alle =
            alle && e.vollstaendig && !e.ausdehnung_ms.empty() && !e.taste_ms.empty() && e.zurueckgegeben == e.versuche;
    if (kurz) {
        std::printf("latenz (kurz): %s\n", alle ? "every expansion arrived" : "an expansion did not arrive");
        return alle ? 0 : 1;
    }
    std::printf("%-24s %14s %14s\n", "abbreviations", "10", "10,000");
    const auto reihe = [&](const char* name, auto wert) {
        std::printf("%-24s", name);
        for (const Ergebnis& e : ergebnisse) std::printf(" %14s", wert(e).c_str());
        std::printf("\n");
    };
    const auto ms = [](double x) {
        char t[32];
        std::snprintf(t, sizeof t, "%.1f ms", x);
        return std::string(t);
    };
    reihe("expansion median", [&](const Ergebnis& e) { return ms(median(e.ausdehnung_ms)); });
    reihe("expansion p95", [&](const Ergebnis& e) { return ms(p95(e.ausdehnung_ms)); });
    reihe("expansion trials", [&](const Ergebnis& e) { return std::to_string(e.ausdehnung_ms.size()); });
    reihe("clipboard given back", [&](const Ergebnis& e) { return std::to_string(e.zurueckgegeben); });
    reihe("plain key median", [&](const Ergebnis& e) { return ms(median(e.taste_ms)); });
    reihe("plain key p95", [&](const Ergebnis& e) { return ms(p95(e.taste_ms)); });
    reihe("CPU per 1,000 keys", [&](const Ergebnis& e) { return ms(e.cpu_pro_1000_ms); });
    reihe("CPU idle, same time", [&](const Ergebnis& e) { return ms(e.leerlauf_ms); });
    reihe("idle RSS", [&](const Ergebnis& e) { return std::to_string(e.rss_kb / 1024) + " MB"; });
    reihe("120 wpm: trials", [&](const Ergebnis& e) { return std::to_string(e.versuche_nachtippen); });
    reihe("120 wpm: keys off", [&](const Ergebnis& e) { return std::to_string(e.verloren_oder_versetzt); });
    reihe("120 wpm: trials with", [&](const Ergebnis& e) { return std::to_string(e.versuche_mit_fehlern); });
    return alle ? 0 : 1;
}
