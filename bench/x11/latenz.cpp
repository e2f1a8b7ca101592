// Measures the engine host on the virtual desktop (run it inside scripts/desktop, as bench/x11/latenz does): the
// time from the typist's last key of an abbreviation to the expansion drawn in the target window, beside the same
// time for a plain key; the host's CPU per 1,000 plain keys with the idle CPU of as long a pause subtracted; its
// idle memory; and, typing on right after the abbreviation at 120 words a minute, how many keys end up lost or out
// of place. Base folders of 10 and 10,000 abbreviations that never occur in the typed text. Before every expansion
// another program owns the clipboard with a short text, which the expansion saves and gives back. With --kurz it
// runs a few trials on small base folders, prints no figures and only tells whether every expansion arrived.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/x11/messung.hpp"

namespace kerbo::x11test {
namespace {

const Bausteinvorlage gruss{"gruss", "Gruss", "mfg", "Mit freundlichen Grüssen"};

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
        const Ausdehnung a = ausdehnen(*tipper, ziel, protokoll, laeufe, gruss.kuerzel, gruss.inhalt, fremdtext);
        if (!a.angekommen) {
            std::fprintf(stderr, "latenz %d, trial %d: no expansion\n", groesse, v);
            e.vollstaendig = false;
            continue;
        }
        e.zurueckgegeben += a.zurueckgegeben;
        if (a.ms) e.ausdehnung_ms.push_back(*a.ms);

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
    e.versuche_nachtippen = kurz ? 2 : 30;
    const Nachtippen n = nachtippen(*tipper, ziel, protokoll, laeufe, gruss.kuerzel + weiter, gruss.inhalt + weiter,
                                    e.versuche_nachtippen);
    e.verloren_oder_versetzt = n.verloren_oder_versetzt;
    e.versuche_mit_fehlern = n.versuche_mit_fehlern;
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
