// The engine host as a program beside the test, on a base folder and settings in a temporary folder, and the
// snippet files it serves.
#pragma once

#include <string>

#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/x11/desktop.hpp"

namespace kerbo::x11test {

struct Bausteinvorlage {
    std::string datei;
    std::string titel;
    std::string kuerzel;
    std::string inhalt;
    std::string ausloesung = "immediate";
    std::string schreibung = "insensitive";
};

// Writes the snippet into the group "Texte" of the base folder.
inline void baustein_schreiben(const std::filesystem::path& basis, const Bausteinvorlage& b) {
    std::filesystem::create_directories(basis / "Texte");
    std::ofstream(basis / "Texte" / (b.datei + ".md"), std::ios::binary)
        << "---\ntitle: " << b.titel << "\nshortcut: \"" << b.kuerzel << "\"\nexpand: " << b.ausloesung
        << "\ncase: " << b.schreibung << "\n---\n"
        << b.inhalt;
}

// The abbreviation the host is known to be running by: it types on every layout without Shift or AltGr.
inline const Bausteinvorlage probe{"probe", "Probe", "qjx", "ok"};

class Motorwirt {
  public:
    // The host (or another program that expands, such as the whole desktop program) on the base folder below the
    // temporary folder, with its settings and log beside it.
    explicit Motorwirt(const test::TempOrdner& ordner, const std::string& einstellungen = R"({"log": true})",
                       const std::string& programm = KERBO_PRUEFSTAND)
        : kind_(programm, {}, umgebung(ordner, einstellungen)), meldet_bereit_(programm == KERBO_PRUEFSTAND) {}
    ~Motorwirt() { kind_.beenden(true); }
    Motorwirt(const Motorwirt&) = delete;
    Motorwirt& operator=(const Motorwirt&) = delete;

    Kind& kind() { return kind_; }
    int pid() { return kind_.pid(); }

    // Types the probe until the host expands it, then empties the target window. Keys typed before the host's
    // hooks are in place are lost, so the probe goes again; each try waits twice as long as the one before, so a
    // host slowed down by a busy machine finishes its expansion before another probe lands behind it.
    bool bereit(Tipper& tipper, Zielfenster& ziel) {
        if (meldet_bereit_ && !kind_.warten([](const std::vector<std::string>& z) { return !z.empty(); })) return false;
        const auto ende = std::chrono::steady_clock::now() + 3 * grenze;
        for (std::chrono::milliseconds warte = 500ms; std::chrono::steady_clock::now() < ende;
             warte = std::min<std::chrono::milliseconds>(2 * warte, grenze)) {
            tipper.tippen(probe.kuerzel, {5ms, 5ms});
            if (ziel.kind().warten(
                    [](const std::vector<std::string>& z) {
                        return !z.empty() && z.back().find("ok\\\"") != std::string::npos;
                    },
                    warte) ||
                ziel.text().ends_with("ok")) {
                ziel.leeren();
                return true;
            }
        }
        return false;
    }

  private:
    static std::map<std::string, std::string> umgebung(const test::TempOrdner& ordner, const std::string& werte) {
        ordner.datei("konfig/ch.kerbo.app/einstellungen.json", werte);
        baustein_schreiben(ordner / "basis", probe);
        std::filesystem::create_directories(ordner / "heim");
        // A runtime folder of its own: the whole program hands over to any other one that shares its socket, on
        // whatever desktop that one runs.
        std::filesystem::create_directories(ordner / "laufzeit");
        std::filesystem::permissions(ordner / "laufzeit", std::filesystem::perms::owner_all);
        return {{"KERBO_BASIS", (ordner / "basis").string()},
                {"XDG_CONFIG_HOME", (ordner / "konfig").string()},
                {"XDG_RUNTIME_DIR", (ordner / "laufzeit").string()},
                {"LOCALAPPDATA", (ordner / "lokal").string()},
                {"HOME", (ordner / "heim").string()}};
    }

    Kind kind_;
    const bool meldet_bereit_;  // the host tells on its output when its threads run
};

}  // namespace kerbo::x11test
