// Page commands through the dispatcher (read the payload, find the command, run it, write the answer text), each
// beside its floor: a small command, the commands of the main window and the editor on 10,000 snippets in 50
// groups, and one pass of the status monitor.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/befehle/datensaetze.hpp"
#include "app/befehle/status.hpp"
#include "app/befehle/verteiler.hpp"
#include "app/speicher/kern.hpp"
#include "bench/basis_fixture.hpp"
#include "kern/json.hpp"
#include "kern/konflikte.hpp"
#include "tests/gemeinsam/huelle_attrappe.hpp"

namespace kerbo::bench {
namespace {

constexpr std::string_view meldung = R"({"art":"makrofehler","titel":"Grüße an Anna","zaehler":3,"weg":"esc"})";

std::size_t verteilen(const app::Anwendung& anwendung, std::string_view name, std::string_view nutzlast) {
    std::size_t laenge = 0;
    app::Befehlsanfrage anfrage{std::string(name), std::string(nutzlast), "haupt",
                                app::Antwortkanal([&](app::Befehlsergebnis ergebnis) {
                                    laenge = ergebnis ? ergebnis->size() : ergebnis.error().size();
                                })};
    app::befehl_verteilen(anwendung, anfrage);
    return laenge;
}

void BM_Befehl_meldung_protokollieren(benchmark::State& state) {
    const app::Anwendung anwendung(std::make_shared<app::HuelleAttrappe>());
    for (auto _ : state) benchmark::DoNotOptimize(verteilen(anwendung, "meldung_protokollieren", meldung));
}
BENCHMARK(BM_Befehl_meldung_protokollieren);

void BM_Befehl_sprache_wirksam(benchmark::State& state) {
    const app::Anwendung anwendung(std::make_shared<app::HuelleAttrappe>());
    for (auto _ : state) benchmark::DoNotOptimize(verteilen(anwendung, "sprache_wirksam", "{}"));
}
BENCHMARK(BM_Befehl_sprache_wirksam);

void BM_Befehl_Boden_lesen_und_schreiben(benchmark::State& state) {
    for (auto _ : state) {
        const auto wert = kern::json_lesen(meldung);
        benchmark::DoNotOptimize(wert);
        benchmark::DoNotOptimize(kern::json_kompakt(nullptr).size());
    }
}
BENCHMARK(BM_Befehl_Boden_lesen_und_schreiben);

// The store on the fixture's base folder, registered with an application on the recording shell.
struct Platz {
    Beispielbasis basis{10000, 50};
    std::shared_ptr<app::Kern> kern;
    app::Anwendung anwendung{std::make_shared<app::HuelleAttrappe>()};

    Platz() {
        const std::string ordner = basis.pfad().string();
        kern = app::Kern::kern_anlegen(basis.pfad() / ".konfig", [ordner](std::string_view name) {
            return name == "KERBO_BASIS" ? std::optional<std::string>(ordner) : std::nullopt;
        });
        anwendung.registrieren(kern);
    }
};

Platz& platz() {
    static Platz einmal;
    return einmal;
}

// About 10 KB of snippet text with a few macros in it.
std::string zehn_kb() {
    Zufall zufall(7);
    std::string text;
    while (text.size() < 10 * 1024) {
        text += beispieltext(zufall, 20, 40);
        text += " {date:%d.%m.%Y} {clipboard} {snippet:mfg00007}\n";
    }
    return text;
}

std::string eingabe_mit(const std::string& inhalt) {
    kern::Json eingabe = {{"id", nullptr},    {"gruppe", "Briefe"}, {"titel", "  Zehn Kilobyte "},
                          {"kuerzel", "zkb"}, {"aktiv", true},      {"inhalt", inhalt}};
    kern::Json objekt = kern::Json::object();
    objekt["eingabe"] = eingabe;
    return kern::json_kompakt(objekt);
}

void BM_Befehl_bausteine_liste(benchmark::State& state) {
    const Platz& p = platz();
    for (auto _ : state) benchmark::DoNotOptimize(verteilen(p.anwendung, "bausteine_liste", "{}"));
    state.counters["bytes"] = static_cast<double>(verteilen(p.anwendung, "bausteine_liste", "{}"));
}
BENCHMARK(BM_Befehl_bausteine_liste)->Unit(benchmark::kMillisecond);

// Floor: copying every text of the snapshot into one answer, with nothing escaped and no names between.
void BM_Befehl_bausteine_liste_Boden_kopieren(benchmark::State& state) {
    const Platz& p = platz();
    const auto bestand = p.kern->bestand();
    for (auto _ : state) {
        std::string aus;
        aus.reserve(7 << 20);
        for (const kern::Baustein& b : bestand->inhalt.bausteine) {
            aus.append(b.id).append(b.gruppe).append(b.titel).append(b.kuerzel.value_or("")).append(b.typ);
            aus.append(b.inhalt).append(b.pfad);
        }
        benchmark::DoNotOptimize(aus.size());
    }
}
BENCHMARK(BM_Befehl_bausteine_liste_Boden_kopieren)->Unit(benchmark::kMillisecond);

// Beside it: building the same record as values and writing those.
void BM_Befehl_bausteine_liste_Vergleich_als_Werte(benchmark::State& state) {
    const Platz& p = platz();
    const auto bestand = p.kern->bestand();
    for (auto _ : state) {
        const auto wert = app::bausteinliste_json("basis", bestand->inhalt, bestand->konflikte);
        benchmark::DoNotOptimize(kern::json_kompakt(*wert).size());
    }
}
BENCHMARK(BM_Befehl_bausteine_liste_Vergleich_als_Werte)->Unit(benchmark::kMillisecond);

void BM_Befehl_kuerzel_pruefen(benchmark::State& state) {
    const Platz& p = platz();
    for (auto _ : state) {
        benchmark::DoNotOptimize(verteilen(p.anwendung, "kuerzel_pruefen", R"({"kuerzel":"mfg0001","id":null})"));
    }
}
BENCHMARK(BM_Befehl_kuerzel_pruefen)->Unit(benchmark::kMicrosecond);

// Floor beside it: the conflicts of the whole collection, as the store finds them at a reload.
void BM_Befehl_kuerzel_pruefen_Vergleich_alle_Konflikte(benchmark::State& state) {
    const Platz& p = platz();
    const auto bestand = p.kern->bestand();
    for (auto _ : state) benchmark::DoNotOptimize(kern::konflikte_finden(bestand->inhalt.bausteine).size());
}
BENCHMARK(BM_Befehl_kuerzel_pruefen_Vergleich_alle_Konflikte)->Unit(benchmark::kMicrosecond);

void BM_Befehl_vorschau_10kb(benchmark::State& state) {
    const Platz& p = platz();
    kern::Json objekt = kern::Json::object();
    objekt["inhalt"] = zehn_kb();
    const std::string nutzlast = kern::json_kompakt(objekt);
    for (auto _ : state) benchmark::DoNotOptimize(verteilen(p.anwendung, "vorschau", nutzlast));
}
BENCHMARK(BM_Befehl_vorschau_10kb)->Unit(benchmark::kMicrosecond);

void BM_Befehl_datei_text_10kb(benchmark::State& state) {
    const Platz& p = platz();
    const std::string nutzlast = eingabe_mit(zehn_kb());
    for (auto _ : state) benchmark::DoNotOptimize(verteilen(p.anwendung, "datei_text", nutzlast));
}
BENCHMARK(BM_Befehl_datei_text_10kb)->Unit(benchmark::kMicrosecond);

// Floor of both: reading the 10 KB payload and writing 10 KB back as the answer.
void BM_Befehl_10kb_Boden_lesen_und_schreiben(benchmark::State& state) {
    const std::string nutzlast = eingabe_mit(zehn_kb());
    for (auto _ : state) {
        const auto wert = kern::json_lesen(nutzlast);
        benchmark::DoNotOptimize(kern::json_kompakt((*wert)["eingabe"]["inhalt"]).size());
    }
}
BENCHMARK(BM_Befehl_10kb_Boden_lesen_und_schreiben)->Unit(benchmark::kMicrosecond);

// A pass that finds nothing changed, which is what nearly every pass finds.
void BM_Statuswaechter_durchgang(benchmark::State& state) {
    const Platz& p = platz();
    app::Statuswaechter waechter(p.anwendung);
    waechter.durchgang();
    for (auto _ : state) waechter.durchgang();
}
BENCHMARK(BM_Statuswaechter_durchgang)->Unit(benchmark::kMicrosecond);

// Floor: asking the system whether the base folder is a folder.
void BM_Statuswaechter_Boden_ordner_pruefen(benchmark::State& state) {
    const Platz& p = platz();
    const std::filesystem::path basis = p.kern->basisordner_wirksam();
    for (auto _ : state) {
        std::error_code fehler;
        benchmark::DoNotOptimize(std::filesystem::is_directory(basis, fehler));
    }
}
BENCHMARK(BM_Statuswaechter_Boden_ordner_pruefen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kerbo::bench
