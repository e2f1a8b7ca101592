// One insertion run's surroundings for the engine's tests: a simulated desktop with an editor in front holding the
// user's clipboard, a store with the snippet "sig", the engine's environment and callbacks that keep what they get.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/motor/hilfen.hpp"

namespace kerbo::app::test {

inline const std::vector<plattform::sim::Zwischenablageeintrag> benutzerzwischenablage = {
    {13, utf16(u"Zwischenablage\0"sv)}, {0x0200, bytes("privat")}};

// Timeline pieces one after another.
inline std::vector<std::string> verketten(std::initializer_list<std::vector<std::string>> teile) {
    std::vector<std::string> alle;
    for (const auto& teil : teile) alle.insert(alle.end(), teil.begin(), teil.end());
    return alle;
}

class Aufbau {
  public:
    // anpassen may put seams of its own in front of the simulated ones.
    explicit Aufbau(const std::function<void(plattform::Arbeitsplatz&)>& anpassen = {})
        : umgebung(std::make_shared<Motorumgebung>(platz(anpassen))) {
        speicher.baustein("signatur", "title: Signatur\nshortcut: sig\n", "Anna");
        welt->zwischenablage_kopieren(benutzerzwischenablage);
    }

    // The texts our runs pasted, from the clipboard's history.
    std::vector<std::string> eingefuegt() const {
        std::vector<std::string> texte;
        for (const auto& v : welt->veroeffentlichungen()) {
            if (!v.eigene || !v.ausgenommen) continue;
            GesicherteZwischenablage gesichert;
            for (const auto& e : v.inhalt) gesichert.push_back({e.format, e.block.value_or(Zwischenablageblock{})});
            texte.push_back(zwischenablage_text(gesichert).value_or("(kein Text)"));
        }
        return texte;
    }
    std::string feld() const { return zeigen(welt->textfeld(editor)); }

    Hinweisruf hinweis() {
        return [this](AusloesungHinweis h) {
            std::lock_guard sperre(sperre_);
            hinweise.push_back(std::move(h));
        };
    }
    Eingaberuf eingabe() {
        return [this](Eingabeanfrage a) {
            std::lock_guard sperre(sperre_);
            anfragen.push_back(std::move(a));
        };
    }

    void einsetzen(const kern::Baustein& baustein, Quelle quelle, std::size_t zu_loeschen,
                   Einsatzkontext kontext = {}) {
        baustein_einsetzen(*umgebung, *speicher.kern(), baustein, quelle, zu_loeschen, std::move(kontext), hinweis(),
                           eingabe());
    }
    void nach_suche(const kern::Baustein& baustein, std::optional<std::uint32_t> pid) {
        einsetzen_nach_suche(umgebung, speicher.kern(), baustein, pid, hinweis(), eingabe());
    }
    void nach_eingabe(Eingabeanfrage anfrage) {
        einsetzen_nach_eingabe(umgebung, speicher.kern(), std::move(anfrage), hinweis(), eingabe());
    }

    Speicherumgebung speicher;
    const std::shared_ptr<Welt> welt = Welt::neu();
    const plattform::Fensterkennung editor =
        welt->fenster_oeffnen({.pid = 11, .pfad = "C:\\Programme\\Editor\\editor.exe"});
    const std::shared_ptr<Motorumgebung> umgebung;
    std::vector<AusloesungHinweis> hinweise;
    std::vector<Eingabeanfrage> anfragen;

  private:
    plattform::Arbeitsplatz platz(const std::function<void(plattform::Arbeitsplatz&)>& anpassen) const {
        plattform::Arbeitsplatz p = welt->arbeitsplatz();
        if (anpassen) anpassen(p);
        return p;
    }

    std::mutex sperre_;
};

}  // namespace kerbo::app::test
