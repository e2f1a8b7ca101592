// Measures the whole desktop program on the virtual desktop (run it inside scripts/desktop, as bench/x11/anschlag
// does), each figure beside its floor, taken in turns in the same run so that a busy machine weighs on both:
// - a short expansion (delimiter-keep "mfg.", four Backspaces, one paste), from the trigger key to the text drawn,
//   against four Backspaces and Ctrl+V that a bare client injects, pasting from a bare clipboard owner;
// - processor time per 1,000 typed keys that trigger nothing, against a bare client that hears the raw key events;
// - processor time and wake-ups while nothing is typed, and while a modifier is merely held;
// - keys lost or out of place when typing on at 120 words a minute through an expansion, and whether the other
//   program's clipboard came back byte for byte.
// Processor time is the scheduler's account of every thread (/proc/PID/task/*/schedstat: user and system time),
// also shown per thread. With --kurz it runs a few trials, prints no figures and tells whether everything arrived.
// Another build of the program to measure (an earlier one, to compare) may follow as the last argument.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/x11/messung.hpp"
#include "tests/x11/fremdzwischenablage.hpp"

// After the test library's headers: the display's headers define names such as None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kerbo::x11test {
namespace {

const Bausteinvorlage gruss{"gruss", "Gruss", "mfg", "Mit freundlichen Grüssen", "delimiter-keep"};
const std::string ausgedehnt = gruss.inhalt + ".";
const std::string fremdtext = "Notiz vom Dienstag";
const std::string einstellungen = R"({"log": true, "first_run_done": true, "update_check": "manual"})";

struct Ergebnis {
    int groesse = 0;
    bool vollstaendig = true;
    int versuche = 0;
    std::vector<double> ausdehnung_ms;
    std::vector<double> einfuegen_ms;  // the floor
    int zurueckgegeben = 0;            // expansions after which the other program's text was on the clipboard again
    int tasten = 0;                    // keys per run of the processor time
    std::vector<double> cpu_ms;        // per 1,000 keys, one per run
    std::vector<double> hoerer_ms;     // the floor, per 1,000 keys
    std::map<std::string, Fadenzeit> faeden;  // the program's threads over every run of keys
    std::map<std::string, Fadenzeit> ruhe;    // and while nothing is typed
    double ruhe_s = 0;
    std::map<std::string, Fadenzeit> gehalten;  // and while Shift is held
    double gehalten_s = 0;
    int versuche_nachtippen = 0;
    std::size_t verloren_oder_versetzt = 0;
    int versuche_mit_fehlern = 0;
};

// A bare client's keys through the simulating device, flushed at once.
class Einspeiser {
  public:
    Einspeiser() : anzeige_(XOpenDisplay(nullptr)) {}
    ~Einspeiser() {
        if (anzeige_ != nullptr) XCloseDisplay(anzeige_);
    }
    Einspeiser(const Einspeiser&) = delete;
    Einspeiser& operator=(const Einspeiser&) = delete;
    bool bereit() const { return anzeige_ != nullptr; }

    // Four Backspaces and Ctrl+V; returns the moment they went out.
    std::int64_t loeschen_und_einfuegen() {
        const KeyCode ruecktaste = XKeysymToKeycode(anzeige_, XK_BackSpace);
        const KeyCode strg = XKeysymToKeycode(anzeige_, XK_Control_L);
        const KeyCode v = XKeysymToKeycode(anzeige_, XK_v);
        const std::int64_t los = monoton_ns();
        for (int i = 0; i < 4; ++i) {
            XTestFakeKeyEvent(anzeige_, ruecktaste, True, 0);
            XTestFakeKeyEvent(anzeige_, ruecktaste, False, 0);
        }
        XTestFakeKeyEvent(anzeige_, strg, True, 0);
        XTestFakeKeyEvent(anzeige_, v, True, 0);
        XTestFakeKeyEvent(anzeige_, v, False, 0);
        XTestFakeKeyEvent(anzeige_, strg, False, 0);
        XFlush(anzeige_);
        return los;
    }

  private:
    Display* anzeige_;
};

std::string satz_von(int tasten) {
    std::string text;
    const std::string satz = "the quick brown fox jumps over the lazy dog ";
    while (static_cast<int>(text.size()) < tasten) text += satz;
    text.resize(static_cast<std::size_t>(tasten));
    return text;
}

// Processor time of a process while the keys are typed into the target window, per 1,000 keys.
std::optional<std::map<std::string, Fadenzeit>> tippen_messen(int pid, Tipper& tipper, Zielfenster& ziel,
                                                              const std::string& text) {
    ziel.leeren();
    const auto vorher = faden_zeiten(pid);
    if (!tipper.tippen(text, {100ms, 60ms}) || !ziel.warten_auf(text, 60s)) return std::nullopt;
    std::this_thread::sleep_for(200ms);
    return unterschied(vorher, faden_zeiten(pid));
}

void addieren(std::map<std::string, Fadenzeit>& summe, const std::map<std::string, Fadenzeit>& dazu) {
    for (const auto& [name, z] : dazu) {
        summe[name].ns += z.ns;
        summe[name].wecken += z.wecken;
    }
}

Ergebnis messen(int groesse, bool kurz, const std::string& programm) {
    Ergebnis e;
    e.groesse = groesse;
    test::TempOrdner ordner;
    const std::filesystem::path basis = ordner / "basis";
    baustein_schreiben(basis, gruss);
    fuellen(basis, groesse);
    Zielfenster ziel;
    const auto tipper = Tipper::verbinden();
    Einspeiser einspeiser;
    e.vollstaendig = false;
    if (!ziel.bereit() || tipper == nullptr || !einspeiser.bereit()) {
        std::fprintf(stderr, "anschlag %d: no target window, typist or display\n", groesse);
        return e;
    }
    Motorwirt wirt(ordner, einstellungen, programm);
    const std::filesystem::path protokoll = ordner / "lokal" / "kerbo" / "logs" / "kerbo.log";
    if (!wirt.bereit(*tipper, ziel)) {
        std::stringstream log;
        log << std::ifstream(protokoll).rdbuf();
        std::fprintf(stderr, "anschlag %d: the program never expanded the probe; the target shows \"%s\"; its log:\n%s",
                     groesse, ziel.text().c_str(), log.str().c_str());
        return e;
    }
    e.vollstaendig = true;
    std::size_t laeufe = ausgeloest(protokoll);
    const Takt mensch{100ms, 40ms};
    std::this_thread::sleep_for(1s);

    const auto ausdehnung = [&](int v) {
        const Ausdehnung a = ausdehnen(*tipper, ziel, protokoll, laeufe, gruss.kuerzel + ".", ausgedehnt, fremdtext);
        if (!a.angekommen) {
            std::fprintf(stderr, "anschlag %d, trial %d: no expansion\n", groesse, v);
            e.vollstaendig = false;
        }
        e.zurueckgegeben += a.zurueckgegeben;
        if (a.ms) e.ausdehnung_ms.push_back(*a.ms);
    };
    // The floor: what is typed before the abbreviation's place, then the same keys and paste without an expander.
    const auto einfuegen = [&](int v) {
        ziel.leeren();
        if (!tipper->tippen("abc.", mensch) || !ziel.warten_auf("abc.")) {
            std::fprintf(stderr, "anschlag %d, floor %d: the target shows \"%s\"\n", groesse, v, ziel.text().c_str());
            return;
        }
        Fremdbesitzer fremd({{"UTF8_STRING", "UTF8_STRING", 8, ausgedehnt}});
        const std::size_t ab = ziel.kind().zeilen().size();
        const std::int64_t los = einspeiser.loeschen_und_einfuegen();
        if (!ziel.warten_auf(ausgedehnt)) {
            std::fprintf(stderr, "anschlag %d, floor %d: the target shows \"%s\"\n", groesse, v, ziel.text().c_str());
            return;
        }
        if (const auto gezeigt = gezeichnet_ab(ziel, ab, [](const std::string& t) { return t == ausgedehnt; }))
            e.einfuegen_ms.push_back(static_cast<double>(*gezeigt - los) / 1e6);
    };
    e.versuche = kurz ? 3 : 30;
    for (int v = 0; v < e.versuche; ++v) {
        if (v % 2 == 0) {
            ausdehnung(v);
            einfuegen(v);
        } else {
            einfuegen(v);
            ausdehnung(v);
        }
    }

    // Keys that trigger nothing, the program and the bare listener in turns.
    e.tasten = kurz ? 20 : 200;
    const std::string text = satz_von(e.tasten);
    const double je_1000 = 1000.0 / e.tasten / 1e6;
    const auto programm_lauf = [&] {
        if (const auto d = tippen_messen(wirt.pid(), *tipper, ziel, text)) {
            e.cpu_ms.push_back(static_cast<double>(summe(*d).ns) * je_1000);
            addieren(e.faeden, *d);
        } else {
            e.vollstaendig = false;
        }
    };
    const auto hoerer_lauf = [&] {
        Kind hoerer(KERBO_XI2_HOERER, {});
        if (!hoerer.warten([](const std::vector<std::string>& z) { return !z.empty(); })) {
            e.vollstaendig = false;
            return;
        }
        if (const auto d = tippen_messen(hoerer.pid(), *tipper, ziel, text))
            e.hoerer_ms.push_back(static_cast<double>(summe(*d).ns) * je_1000);
        else
            e.vollstaendig = false;
        hoerer.beenden(false);
    };
    for (int paar = 0; paar < (kurz ? 1 : 3); ++paar) {
        if (paar % 2 == 0) {
            programm_lauf();
            hoerer_lauf();
        } else {
            hoerer_lauf();
            programm_lauf();
        }
    }

    // Nothing typed; then Shift merely held.
    std::this_thread::sleep_for(1s);
    e.ruhe_s = kurz ? 1 : 10;
    auto vorher = faden_zeiten(wirt.pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(e.ruhe_s));
    e.ruhe = unterschied(vorher, faden_zeiten(wirt.pid()));
    e.gehalten_s = kurz ? 1 : 5;
    vorher = faden_zeiten(wirt.pid());
    tipper->druecken("Shift_L");
    std::this_thread::sleep_for(std::chrono::duration<double>(e.gehalten_s));
    tipper->loslassen("Shift_L");
    e.gehalten = unterschied(vorher, faden_zeiten(wirt.pid()));

    // Typing on right after the abbreviation at 120 words a minute: 10 keys a second.
    const std::string weiter = " und so weiter";
    e.versuche_nachtippen = kurz ? 2 : 30;
    const Nachtippen n = nachtippen(*tipper, ziel, protokoll, laeufe, gruss.kuerzel + "." + weiter, ausgedehnt + weiter,
                                    e.versuche_nachtippen);
    e.verloren_oder_versetzt = n.verloren_oder_versetzt;
    e.versuche_mit_fehlern = n.versuche_mit_fehlern;
    return e;
}

std::string ms(double x) {
    char t[32];
    std::snprintf(t, sizeof t, "%.2f ms", x);
    return t;
}

// Median with the lowest and highest value.
std::string verteilung(const std::vector<double>& werte) {
    if (werte.empty()) return "-";
    char t[64];
    std::snprintf(t, sizeof t, "%.1f (%.1f-%.1f)", median(werte), *std::ranges::min_element(werte),
                  *std::ranges::max_element(werte));
    return t;
}

std::string verhaeltnis(double zaehler, double nenner) {
    if (nenner <= 0) return "-";
    char t[32];
    std::snprintf(t, sizeof t, "%.2fx", zaehler / nenner);
    return t;
}

// Each run's figure over the floor of its pair.
std::vector<double> paarweise(const std::vector<double>& figur, const std::vector<double>& boden) {
    std::vector<double> q;
    for (std::size_t i = 0; i < std::min(figur.size(), boden.size()); ++i)
        if (boden[i] > 0) q.push_back(figur[i] / boden[i]);
    return q;
}

void faeden_zeigen(const char* titel, const std::map<std::string, Fadenzeit>& faeden, double teiler,
                   const char* einheit) {
    std::printf("  %s\n", titel);
    std::vector<std::pair<std::string, Fadenzeit>> reihe(faeden.begin(), faeden.end());
    std::ranges::sort(reihe, [](const auto& a, const auto& b) { return a.second.ns > b.second.ns; });
    for (const auto& [name, z] : reihe)
        if (z.ns > 0 || z.wecken > 0)
            std::printf("    %-18s %10.3f ms%s %8.1f wake-ups%s\n", name.c_str(),
                        static_cast<double>(z.ns) / 1e6 / teiler, einheit, static_cast<double>(z.wecken) / teiler,
                        einheit);
}

}  // namespace
}  // namespace kerbo::x11test

int main(int argc, char** argv) {
    using namespace kerbo::x11test;
    const bool kurz = argc > 1 && std::string(argv[1]) == "--kurz";
    const std::string programm = argc > (kurz ? 2 : 1) ? argv[argc - 1] : KERBO_PROGRAMM;
    std::vector<Ergebnis> ergebnisse;
    for (const int groesse : kurz ? std::vector<int>{10} : std::vector<int>{10, 10000})
        ergebnisse.push_back(messen(groesse, kurz, programm));
    bool alle = true;
    for (const Ergebnis& e : ergebnisse)
        alle = alle && e.vollstaendig && !e.ausdehnung_ms.empty() && !e.einfuegen_ms.empty() &&
               e.zurueckgegeben == e.versuche && !e.cpu_ms.empty() && !e.hoerer_ms.empty();
    if (kurz) {
        std::printf("anschlag (kurz): %s\n", alle ? "everything arrived" : "something did not arrive");
        return alle ? 0 : 1;
    }
    std::printf("%-44s %22s %22s\n", "abbreviations", "10", "10,000");
    const auto reihe = [&](const char* name, auto wert) {
        std::printf("%-44s", name);
        for (const Ergebnis& e : ergebnisse) std::printf(" %22s", wert(e).c_str());
        std::printf("\n");
    };
    reihe("expansion done, median", [](const Ergebnis& e) { return ms(median(e.ausdehnung_ms)); });
    reihe("expansion done, p95", [](const Ergebnis& e) { return ms(p95(e.ausdehnung_ms)); });
    reihe("floor: bare Backspaces + paste, median", [](const Ergebnis& e) { return ms(median(e.einfuegen_ms)); });
    reihe("floor: bare Backspaces + paste, p95", [](const Ergebnis& e) { return ms(p95(e.einfuegen_ms)); });
    reihe("ratio of medians",
          [](const Ergebnis& e) { return verhaeltnis(median(e.ausdehnung_ms), median(e.einfuegen_ms)); });
    reihe("ratio of p95", [](const Ergebnis& e) { return verhaeltnis(p95(e.ausdehnung_ms), p95(e.einfuegen_ms)); });
    reihe("trials (expansion, floor)", [](const Ergebnis& e) {
        return std::to_string(e.ausdehnung_ms.size()) + ", " + std::to_string(e.einfuegen_ms.size());
    });
    reihe("clipboard given back byte for byte",
          [](const Ergebnis& e) { return std::to_string(e.zurueckgegeben) + " of " + std::to_string(e.versuche); });
    reihe("CPU per 1,000 keys, median (range)", [](const Ergebnis& e) { return verteilung(e.cpu_ms); });
    reihe("floor: bare XI2 listener, median (range)", [](const Ergebnis& e) { return verteilung(e.hoerer_ms); });
    reihe("ratio per pair, median (range)", [](const Ergebnis& e) {
        const auto q = paarweise(e.cpu_ms, e.hoerer_ms);
        if (q.empty()) return std::string("-");
        char t[64];
        std::snprintf(t, sizeof t, "%.2fx (%.2f-%.2f)", median(q), *std::ranges::min_element(q),
                      *std::ranges::max_element(q));
        return std::string(t);
    });
    reihe("idle CPU per second",
          [](const Ergebnis& e) { return ms(static_cast<double>(summe(e.ruhe).ns) / 1e6 / e.ruhe_s); });
    reihe("idle wake-ups per second", [](const Ergebnis& e) {
        char t[32];
        std::snprintf(t, sizeof t, "%.1f", static_cast<double>(summe(e.ruhe).wecken) / e.ruhe_s);
        return std::string(t);
    });
    reihe("Shift held: wake-ups per second", [](const Ergebnis& e) {
        char t[32];
        std::snprintf(t, sizeof t, "%.1f", static_cast<double>(summe(e.gehalten).wecken) / e.gehalten_s);
        return std::string(t);
    });
    reihe("120 wpm: keys lost or out of place", [](const Ergebnis& e) {
        return std::to_string(e.verloren_oder_versetzt) + " in " + std::to_string(e.versuche_nachtippen);
    });
    for (const Ergebnis& e : ergebnisse) {
        std::printf("\nthreads of the program at %d abbreviations\n", e.groesse);
        faeden_zeigen("typing, per 1,000 keys", e.faeden, static_cast<double>(e.cpu_ms.size() * e.tasten) / 1000.0, "");
        faeden_zeigen("nothing typed, per second", e.ruhe, e.ruhe_s, "/s");
        faeden_zeigen("Shift held, per second", e.gehalten, e.gehalten_s, "/s");
    }
    return alle ? 0 : 1;
}
