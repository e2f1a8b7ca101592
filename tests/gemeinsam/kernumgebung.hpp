// Page commands against a real store on temporary folders: while it lives, HOME, the XDG folders, LOCALAPPDATA,
// the languages and KERBO_BASIS point into one fresh temporary folder, and the store is registered as shared state.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/speicher/kern.hpp"
#include "app/speicher/protokoll.hpp"
#include "tests/gemeinsam/befehlsumgebung.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::test {

// Sets environment variables (none: removed) and puts the old values back when it ends.
class Umgebungswerte {
  public:
    explicit Umgebungswerte(const std::map<std::string, std::optional<std::string>>& werte) {
        for (const auto& [name, wert] : werte) {
            const char* alt = std::getenv(name.c_str());
            alt_.emplace(name, alt ? std::optional<std::string>(alt) : std::nullopt);
            setzen(name, wert);
        }
    }
    Umgebungswerte(const Umgebungswerte&) = delete;
    Umgebungswerte& operator=(const Umgebungswerte&) = delete;
    ~Umgebungswerte() {
        for (const auto& [name, wert] : alt_) setzen(name, wert);
    }

    static void setzen(const std::string& name, const std::optional<std::string>& wert) {
        if (wert) {
            ::setenv(name.c_str(), wert->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> alt_;
};

struct Kernumgebung : Befehlsumgebung {
    TempOrdner ordner;
    std::filesystem::path basis = ordner / "basis";
    std::filesystem::path konfiguration = ordner / "konfiguration";
    // The log goes to LOCALAPPDATA/kerbo/logs.
    std::filesystem::path protokoll = ordner / "lokal" / "kerbo" / "logs" / "kerbo.log";
    Umgebungswerte umgebung{{
        {"HOME", (ordner / "heim").native()},
        {"USERPROFILE", std::nullopt},
        {"XDG_CONFIG_HOME", (ordner / "xdg-konfiguration").native()},
        {"XDG_DATA_HOME", (ordner / "xdg-daten").native()},
        {"XDG_STATE_HOME", (ordner / "xdg-zustand").native()},
        {"LOCALAPPDATA", (ordner / "lokal").native()},
        {"LANGUAGE", "de"},
        {"LC_ALL", std::nullopt},
        {"LC_MESSAGES", std::nullopt},
        {"LANG", std::nullopt},
        {"KERBO_BASIS", basis.native()},
    }};
    std::shared_ptr<app::Kern> kern;

    // Writes the settings file first when one is given; the log is switched as the settings say. Without
    // KERBO_BASIS the base folder comes from the settings, else "kerbo" in the home folder.
    explicit Kernumgebung(std::optional<std::string> einstellungen = std::nullopt, bool basis_aus_umgebung = true) {
        if (!basis_aus_umgebung) Umgebungswerte::setzen("KERBO_BASIS", std::nullopt);
        std::filesystem::create_directories(ordner / "heim");
        if (einstellungen) ordner.datei("konfiguration/einstellungen.json", *einstellungen);
        kern = app::Kern::kern_anlegen(konfiguration);
        app.registrieren(kern);
    }
    Kernumgebung(const Kernumgebung&) = delete;
    Kernumgebung& operator=(const Kernumgebung&) = delete;
    ~Kernumgebung() { app::protokoll_schalten(false); }

    // The lines of the log without their time stamps "YYYY-MM-DD HH:MM:SS.mmm ".
    std::vector<std::string> protokollzeilen() const {
        std::vector<std::string> zeilen;
        const std::string text = datei_inhalt(protokoll);
        for (std::size_t von = 0; von < text.size();) {
            const std::size_t ende = text.find('\n', von);
            zeilen.push_back(text.substr(von + 24, ende - von - 24));
            von = ende + 1;
        }
        return zeilen;
    }

    // The names of the events sent so far, in order.
    std::vector<std::string> ereignisnamen() const {
        std::vector<std::string> namen;
        for (const auto& ereignis : huelle->ereignisse()) namen.push_back(ereignis.name);
        return namen;
    }
};

}  // namespace kerbo::test
