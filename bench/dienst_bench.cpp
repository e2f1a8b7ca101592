// A small GET of the account client to the loopback service: on the connection one client keeps, which is the
// floor under a sync's cost per snippet, and with a fresh client each time, which pays the TLS handshake; beside
// them the same GET from the test service's own HTTPS library on a kept connection, as the floor of the exchange.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include "app/konto/dienst/endpunkte.hpp"
#include "tests/gemeinsam/kontodienst.hpp"
#include "tests/gemeinsam/zertifikate.hpp"
#include "tests/konto/dienst/dienstumgebung.hpp"

namespace kerbo::bench {
namespace {

struct Aufbau {
    Aufbau() {
        test::proxies_leeren();
        merkmal = konten.geraet_verbinden("anna@example.org");
    }
    test::Testdienst dienst;
    test::Kontodienst konten{dienst};
    std::string merkmal;
};

void BM_Dienst_get_gehaltene_Verbindung(benchmark::State& state) {
    Aufbau aufbau;
    app::DienstVerbindung verbindung(aufbau.merkmal, test::zugang_zu(aufbau.dienst));
    for (auto _ : state) {
        auto konto = app::ich(verbindung);
        if (!konto) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(konto);
    }
}
BENCHMARK(BM_Dienst_get_gehaltene_Verbindung)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_Dienst_get_neuer_Client(benchmark::State& state) {
    Aufbau aufbau;
    const app::Dienstzugang zugang = test::zugang_zu(aufbau.dienst);
    for (auto _ : state) {
        app::DienstVerbindung verbindung(aufbau.merkmal, zugang);
        auto konto = app::ich(verbindung);
        if (!konto) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(konto);
    }
}
BENCHMARK(BM_Dienst_get_neuer_Client)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_Dienst_get_httplib_gehalten(benchmark::State& state) {
    Aufbau aufbau;
    httplib::SSLClient client("127.0.0.1", aufbau.dienst.port());
    client.set_ca_cert_store(test::Zertifikate::alle().ca_speicher_neu());
    client.enable_server_certificate_verification(true);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const httplib::Headers kopf{{"Kerbo-Geraet", aufbau.merkmal}};
    for (auto _ : state) {
        auto antwort = client.Get("/api/app/v1/ich", kopf);
        if (!antwort || antwort->status != 200) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(antwort);
    }
}
BENCHMARK(BM_Dienst_get_httplib_gehalten)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kerbo::bench
