// The updater's download and verification of a large installer over loopback, beside a bare download of the
// same bytes as its floor; and the memory the prehashed form needs above the baseline, whatever the size.
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>

#include "app/aktualisierung/aktualisierung.hpp"
#include "tests/aktualisierung/ladedienst.hpp"
#include "tests/aktualisierung/signierer.hpp"
#include "tests/aktualisierung/testgriff.hpp"

namespace kerbo::bench {
namespace {

constexpr std::size_t mib = 1024 * 1024;

// The high-water mark of resident memory, in bytes; resetting it makes the current use the new mark.
std::int64_t hoechststand() {
    std::ifstream status("/proc/self/status");
    std::string zeile;
    while (std::getline(status, zeile))
        if (zeile.starts_with("VmHWM:")) return std::stoll(zeile.substr(6)) * 1024;
    return -1;
}
std::int64_t aktuell() {
    std::ifstream status("/proc/self/status");
    std::string zeile;
    while (std::getline(status, zeile))
        if (zeile.starts_with("VmRSS:")) return std::stoll(zeile.substr(6)) * 1024;
    return -1;
}
bool hoechststand_zuruecksetzen() {
    return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
}

std::string installer(std::size_t groesse) {
    std::string bytes(groesse, '\0');
    std::mt19937_64 zufall(42);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t wert = zufall();
        std::memcpy(bytes.data() + i, &wert, 8);
    }
    bytes[0] = 'M';
    bytes[1] = 'Z';
    return bytes;
}

struct Aufbau {
    test::Ladedienst dienst;
    test::Testumgebung umgebung;
    test::Testschluessel schluessel = test::schluessel_erzeugen();
    app::Anwendungsgriff griff;

    Aufbau(std::size_t groesse, bool vorgehasht) {
        std::string bytes = installer(groesse);
        test::Signierart art;
        art.vorgehasht = vorgehasht;
        art.vertraut = "version:0.3.0";
        const kern::Json antwort = {{"version", "0.3.0"},
                                    {"url", dienst.adresse("/setup.exe")},
                                    {"signature", test::signaturtext(schluessel, bytes, art)}};
        dienst.pruefantwort(200, antwort.dump());
        dienst.setzen("/setup.exe", {200, std::move(bytes)});
        griff = umgebung.griff(dienst.basis(), test::schluesseltext(schluessel));
    }
    void aufraeumen() {
        for (const auto& eintrag : std::filesystem::directory_iterator(umgebung.tempbasis()))
            std::filesystem::remove_all(eintrag.path());
    }
};

// Search, download into the private folder, BLAKE2b on the way, verification, installer plan.
void BM_Aktualisierung_laden_und_pruefen(benchmark::State& state) {
    Aufbau aufbau(static_cast<std::size_t>(state.range(0)) * mib, true);
    for (auto _ : state) {
        if (app::laden_und_installieren(aufbau.griff) != true) state.SkipWithError("installation failed");
        state.PauseTiming();
        aufbau.aufraeumen();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) *
                            static_cast<std::int64_t>(mib));
}
BENCHMARK(BM_Aktualisierung_laden_und_pruefen)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same bytes over the same connection kind, thrown away as they arrive.
void BM_Aktualisierung_nur_laden(benchmark::State& state) {
    Aufbau aufbau(static_cast<std::size_t>(state.range(0)) * mib, true);
    app::Abrufeinstellungen abruf;
    abruf.zertifikate = test::Ladedienst::ca();
    for (auto _ : state) {
        const auto status = app::abrufen(
            aufbau.dienst.adresse("/setup.exe"), "application/octet-stream", abruf, app::groesste_installation,
            [](std::string_view) -> std::expected<void, app::Aktualisierungsfehler> { return {}; });
        if (status != 200) state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) *
                            static_cast<std::int64_t>(mib));
}
BENCHMARK(BM_Aktualisierung_nur_laden)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak resident memory above the use before the download, for both forms and several sizes. The service's copy
// of the bytes is resident before the mark is reset, so only the updater's own use counts.
void BM_Aktualisierung_speicher(benchmark::State& state) {
    const bool vorgehasht = state.range(1) != 0;
    Aufbau aufbau(static_cast<std::size_t>(state.range(0)) * mib, vorgehasht);
    std::int64_t zuwachs = 0;
    for (auto _ : state) {
        if (!hoechststand_zuruecksetzen()) state.SkipWithError("peak memory cannot be reset here");
        const std::int64_t vorher = aktuell();
        if (app::laden_und_installieren(aufbau.griff) != true) state.SkipWithError("installation failed");
        zuwachs = std::max(zuwachs, hoechststand() - vorher);
        state.PauseTiming();
        aufbau.aufraeumen();
        state.ResumeTiming();
    }
    state.counters["zuwachs_MiB"] = static_cast<double>(zuwachs) / mib;
    state.counters["vorgehasht"] = vorgehasht ? 1 : 0;
}
BENCHMARK(BM_Aktualisierung_speicher)
    ->Args({16, 1})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Args({16, 0})
    ->Args({100, 0})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kerbo::bench
