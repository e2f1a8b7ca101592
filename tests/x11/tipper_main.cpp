// The typist as a program for scripts on the test desktop. One JSON line per key press on standard output:
// {"zeichen":"a","gedrueckt_ns":N}, the stamp from CLOCK_MONOTONIC.
//   tipper [--simuliert] [--abstand MS] [--halten MS] [--ueberlappend] BEFEHL...
//   text TEXT | druecken KEYSYM | loslassen KEYSYM | halten KEYSYM MS | klicken KNOPF
// --simuliert types as another program that simulates keys would, not on the server's own keyboard.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>

#include "tests/x11/tipper.hpp"

int main(int argc, char** argv) {
    using namespace kerbo::x11test;
    Quelle quelle = Quelle::tastatur;
    Takt takt;
    int i = 1;
    for (; i < argc && std::string_view(argv[i]).starts_with("--"); ++i) {
        const std::string_view option = argv[i];
        if (option == "--simuliert") {
            quelle = Quelle::simulierend;
        } else if (option == "--ueberlappend") {
            takt.ueberlappend = true;
        } else if ((option == "--abstand" || option == "--halten") && i + 1 < argc) {
            const std::chrono::milliseconds wert{std::atoi(argv[++i])};
            (option == "--abstand" ? takt.abstand : takt.halten) = wert;
        } else {
            std::fprintf(stderr, "tipper: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const auto tipper = Tipper::verbinden(quelle);
    if (tipper == nullptr) {
        std::fprintf(stderr, "tipper: no display with a keyboard\n");
        return 1;
    }
    for (; i < argc; ++i) {
        const std::string_view befehl = argv[i];
        const bool hat_wert = i + 1 < argc;
        bool ok = hat_wert;
        if (befehl == "text" && hat_wert) {
            const auto anschlaege = tipper->tippen(argv[++i], takt);
            ok = anschlaege.has_value();
            for (const Anschlag& a : anschlaege.value_or(std::vector<Anschlag>{}))
                std::printf("%s\n",
                            nlohmann::json{{"zeichen", a.zeichen}, {"gedrueckt_ns", a.gedrueckt_ns}}.dump().c_str());
        } else if (befehl == "druecken" && hat_wert) {
            ok = tipper->druecken(argv[++i]);
        } else if (befehl == "loslassen" && hat_wert) {
            ok = tipper->loslassen(argv[++i]);
        } else if (befehl == "halten" && i + 2 < argc) {
            const char* name = argv[++i];
            ok = tipper->halten(name, std::chrono::milliseconds(std::atoi(argv[++i])));
        } else if (befehl == "klicken" && hat_wert) {
            tipper->klicken(static_cast<unsigned int>(std::atoi(argv[++i])));
        } else {
            ok = false;
        }
        std::fflush(stdout);
        if (!ok) {
            std::fprintf(stderr, "tipper: %s failed\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
