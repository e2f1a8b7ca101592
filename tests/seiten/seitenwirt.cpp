// The page test host: the real dispatcher and command bodies with a real store on temporary folders, behind the
// recording shell. The page harness talks to it in JSON lines on standard input and output.
//
// In (one object per line, each with a number "nr" that its answer repeats):
//   {"art":"befehl","fenster":L,"name":N,"args":"<JSON text>"}   a page command from the window L
//   {"art":"fenster","fenster":L,"vorgang":V}                     a page's operation on its own window
//   {"art":"meta","befehl":B,...}                                 the test scripts the shell or the core (below)
// Out:
//   {"art":"bereit","basis":…,"konfiguration":…,"zustand":…}     once, before anything else
//   {"art":"antwort","nr":n,"ok":true,"json":"<JSON text>"} or {"art":"antwort","nr":n,"ok":false,"fehler":…}
//   {"art":"fenster","vorgang":V,"label":L,"gelungen":b,"plan":{…}}   a window call as it took effect
//   {"art":"ereignis","name":N,"nutzlast":"<JSON text>","fenster":[…]}   an event and the windows it reached
// The host ends when its input ends, after the tasks in flight; its exit code is 1 when the shell saw a call made
// from the wrong thread.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/befehle/suche_eingabe.hpp"
#include "app/befehle/verteiler.hpp"
#include "app/huelle/anwendung.hpp"
#include "app/huelle/attrappe.hpp"
#include "app/huelle/fenster.hpp"
#include "app/speicher/kern.hpp"
#include "kern/json.hpp"
#include "plattform/umgebung.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace {

using kerbo::kern::Json;
using namespace std::chrono_literals;
namespace app = kerbo::app;

// Lines from several threads (answers of tasks, events, window calls) never interleave.
class Ausgabe {
  public:
    void schreiben(const Json& zeile) {
        const std::string text = kerbo::kern::json_kompakt(zeile);
        std::lock_guard lock(sperre_);
        std::cout << text << '\n' << std::flush;
    }

  private:
    std::mutex sperre_;
};

Json antwort_ok(std::int64_t nr, std::string json) {
    return Json{{"art", "antwort"}, {"nr", nr}, {"ok", true}, {"json", std::move(json)}};
}
Json antwort_fehler(std::int64_t nr, std::string fehler) {
    return Json{{"art", "antwort"}, {"nr", nr}, {"ok", false}, {"fehler", std::move(fehler)}};
}

std::string text_von(const Json& n, const char* schluessel) {
    const auto it = n.find(schluessel);
    return it != n.end() && it->is_string() ? it->get<std::string>() : std::string();
}

class Wirt {
  public:
    Wirt()
        : basis_(ordner_ / "heim" / "kerbo"), konfiguration_(ordner_ / "konfiguration"), zustand_(ordner_ / "zustand") {
        std::filesystem::create_directories(basis_);
        std::filesystem::create_directories(konfiguration_);
        std::filesystem::create_directories(zustand_);
        // The process environment, with the home and the local application folder moved into the temporary
        // folder; KERBO_BASIS and the languages stay as the harness started the host.
        const std::filesystem::path heim = ordner_ / "heim";
        const std::filesystem::path lokal = zustand_;
        kerbo::plattform::Umgebungsleser umgebung = [heim, lokal](std::string_view name) -> std::optional<std::string> {
            if (name == "USERPROFILE" || name == "HOME") return heim.string();
            if (name == "LOCALAPPDATA") return lokal.string();
            return kerbo::plattform::umgebung_lesen(name);
        };
        app_.registrieren(app::Kern::kern_anlegen(konfiguration_, std::move(umgebung)));
        // The search and the fill-in form keep their requests here; with none pending the form reads null.
        app::flusszustaende_registrieren(app_);

        // Closing the main and the search window only hides them; the others close.
        huelle_->schliesshandler_setzen([this](const std::string& label) {
            if (label != "haupt" && label != "suche") return false;
            huelle_->fenster_verbergen(label);
            return true;
        });
        huelle_->fenster_beobachten([this](const app::HuelleAttrappe::Fenstervorgang& v) { fenster_melden(v); });
        huelle_->ereignisse_beobachten([this](const app::HuelleAttrappe::Ereignis& e) {
            aus_.schreiben(
                Json{{"art", "ereignis"}, {"name", e.name}, {"nutzlast", e.nutzlast}, {"fenster", e.fenster}});
        });
    }

    int laufen() {
        aus_.schreiben(Json{{"art", "bereit"},
                            {"basis", basis_.string()},
                            {"konfiguration", konfiguration_.string()},
                            {"zustand", zustand_.string()}});
        std::thread leser([this] { lesen(); });
        while (!ende_.load()) huelle_->pumpen_bis([this] { return ende_.load(); }, 1000ms);
        leser.join();
        // Tasks still in flight answer before the host goes.
        huelle_->pumpen_bis([this] { return app_.laeufer().laufend() == 0; }, 10000ms);
        huelle_->pumpen();
        const auto verstoesse = huelle_->verstoesse();
        for (const auto& v : verstoesse) std::cerr << "Verstoss: " << v << '\n';
        return verstoesse.empty() ? 0 : 1;
    }

  private:
    void lesen() {
        std::string zeile;
        while (std::getline(std::cin, zeile)) {
            if (zeile.empty()) continue;
            huelle_->auf_hauptthread([this, zeile] { bearbeiten(zeile); });
        }
        huelle_->auf_hauptthread([this] { ende_.store(true); });
    }

    void bearbeiten(const std::string& zeile) {
        auto gelesen = kerbo::kern::json_lesen(zeile);
        if (!gelesen || !gelesen->is_object()) {
            std::cerr << "unlesbare Zeile: " << zeile << '\n';
            return;
        }
        const Json& n = *gelesen;
        const std::int64_t nr = n.value("nr", std::int64_t{0});
        const std::string art = text_von(n, "art");
        if (art == "befehl") {
            befehl(nr, n);
        } else if (art == "fenster") {
            seitenfenster(nr, text_von(n, "fenster"), text_von(n, "vorgang"));
        } else if (art == "meta") {
            auto ergebnis = meta(n);
            aus_.schreiben(ergebnis ? antwort_ok(nr, kerbo::kern::json_kompakt(*ergebnis))
                                    : antwort_fehler(nr, std::move(ergebnis.error())));
        } else {
            aus_.schreiben(antwort_fehler(nr, "unbekannte Art " + art));
        }
    }

    void befehl(std::int64_t nr, const Json& n) {
        app::Antwortkanal kanal([this, nr](app::Befehlsergebnis ergebnis) {
            aus_.schreiben(ergebnis ? antwort_ok(nr, std::move(*ergebnis))
                                    : antwort_fehler(nr, std::move(ergebnis.error())));
        });
        app::befehl_bedienen(app_, app::Befehlsanfrage{text_von(n, "name"), app::Nutzlast{text_von(n, "args")},
                                                       text_von(n, "fenster"), std::move(kanal)});
    }

    // What the shell does for a page on its own window; moving the window only leaves a trace.
    void seitenfenster(std::int64_t nr, const std::string& label, const std::string& vorgang) {
        if (vorgang == "verbergen") {
            huelle_->fenster_verbergen(label);
        } else if (vorgang == "schliessen") {
            huelle_->fenster_schliessen(label);
        } else if (vorgang == "fokussieren") {
            huelle_->fenster_fokussieren(label);
        } else if (vorgang == "ziehen") {
            aus_.schreiben(Json{{"art", "fenster"}, {"vorgang", "ziehen"}, {"label", label}, {"gelungen", true}});
        } else {
            aus_.schreiben(antwort_fehler(nr, "unbekannter Fenstervorgang " + vorgang));
            return;
        }
        aus_.schreiben(antwort_ok(nr, "null"));
    }

    void fenster_melden(const app::HuelleAttrappe::Fenstervorgang& v) {
        Json zeile{{"art", "fenster"}, {"vorgang", v.vorgang}, {"label", v.label}, {"gelungen", v.gelungen}};
        if (v.vorgang == "bauen") {
            if (const auto plan = huelle_->fensterplan(v.label)) {
                zeile["plan"] = Json{{"seite", plan->seite},
                                     {"titel", plan->titel},
                                     {"breite", plan->groesse.breite},
                                     {"hoehe", plan->groesse.hoehe},
                                     {"min_breite", plan->mindestgroesse.breite},
                                     {"min_hoehe", plan->mindestgroesse.hoehe},
                                     {"rahmen", plan->rahmen},
                                     {"immer_oben", plan->immer_oben}};
            }
        }
        aus_.schreiben(zeile);
    }

    std::expected<Json, std::string> meta(const Json& n) {
        const std::string befehl = text_von(n, "befehl");
        const std::string label = text_von(n, "label");
        if (befehl == "fenster_zeigen") {
            app::fenster_zeigen(app_, label);
            return nullptr;
        }
        if (befehl == "schliessen_anfragen") return huelle_->schliessen_anfragen(label);
        if (befehl == "minimieren") {
            huelle_->minimieren(label);
            return nullptr;
        }
        if (befehl == "ereignis") {
            auto nutzlast = kerbo::kern::json_lesen(text_von(n, "nutzlast"));
            if (!nutzlast) return std::unexpected(nutzlast.error());
            app::ereignis_senden(app_, text_von(n, "name"), *nutzlast);
            return nullptr;
        }
        if (befehl == "neu_laden") {
            // What the watcher's consumer does after a change on disk.
            app_.kern()->neu_laden();
            app::ereignis_senden(app_, app::ereignis_bausteine_geaendert);
            return nullptr;
        }
        if (befehl == "ordnerdialog") {
            const Json& antwort = n.value("antwort", Json());
            huelle_->ordnerdialog_antwortet(
                antwort.is_string() ? std::optional<std::filesystem::path>(antwort.get<std::string>()) : std::nullopt);
            return nullptr;
        }
        if (befehl == "dateidialog") {
            std::vector<std::filesystem::path> dateien;
            for (const auto& d : n.value("antwort", Json::array())) {
                if (d.is_string()) dateien.emplace_back(d.get<std::string>());
            }
            huelle_->dateidialog_antwortet(std::move(dateien));
            return nullptr;
        }
        if (befehl == "dialoge_anhalten") {
            huelle_->dialoge_anhalten();
            return nullptr;
        }
        if (befehl == "dialoge_freigeben") {
            huelle_->dialoge_freigeben();
            return nullptr;
        }
        if (befehl == "dienst_fehler") {
            static const std::map<std::string, app::HuelleAttrappe::Dienst, std::less<>> dienste{
                {"autostart", app::HuelleAttrappe::Dienst::autostart},
                {"ordner_oeffnen", app::HuelleAttrappe::Dienst::ordner_oeffnen},
                {"datei_zeigen", app::HuelleAttrappe::Dienst::datei_zeigen},
                {"link_oeffnen", app::HuelleAttrappe::Dienst::link_oeffnen},
                {"papierkorb", app::HuelleAttrappe::Dienst::papierkorb}};
            const auto it = dienste.find(text_von(n, "dienst"));
            if (it == dienste.end()) return std::unexpected("unbekannter Dienst");
            huelle_->dienst_fehlschlagen_lassen(it->second, text_von(n, "text"));
            return nullptr;
        }
        if (befehl == "lage") return lage();
        return std::unexpected("unbekannter Meta-Befehl " + befehl);
    }

    // What the recording shell holds, for the test to check.
    Json lage() const {
        Json fenster = Json::array();
        for (const auto& v : huelle_->fensterjournal()) {
            fenster.push_back(Json{{"vorgang", v.vorgang}, {"label", v.label}, {"gelungen", v.gelungen}});
        }
        Json dienste = Json::object();
        const std::pair<const char*, app::HuelleAttrappe::Dienst> arten[] = {
            {"autostart", app::HuelleAttrappe::Dienst::autostart},
            {"ordner_oeffnen", app::HuelleAttrappe::Dienst::ordner_oeffnen},
            {"datei_zeigen", app::HuelleAttrappe::Dienst::datei_zeigen},
            {"link_oeffnen", app::HuelleAttrappe::Dienst::link_oeffnen},
            {"papierkorb", app::HuelleAttrappe::Dienst::papierkorb}};
        for (const auto& [name, dienst] : arten) dienste[name] = huelle_->dienstjournal(dienst);
        Json dialoge = Json::array();
        for (const auto& d : huelle_->dialogjournal()) {
            dialoge.push_back(std::holds_alternative<app::Ordnerdialog>(d) ? "ordner" : "dateien");
        }
        return Json{{"fensterjournal", std::move(fenster)}, {"dienste", std::move(dienste)},
                    {"dialoge", std::move(dialoge)},        {"offene_dialoge", huelle_->offene_dialoge()},
                    {"beendet", huelle_->beendet()},        {"neustarts", huelle_->neustarts()},
                    {"verstoesse", huelle_->verstoesse()}};
    }

    kerbo::test::TempOrdner ordner_;
    std::filesystem::path basis_;
    std::filesystem::path konfiguration_;
    std::filesystem::path zustand_;
    std::shared_ptr<app::HuelleAttrappe> huelle_ = std::make_shared<app::HuelleAttrappe>();
    app::Anwendung app_{huelle_};
    Ausgabe aus_;
    std::atomic<bool> ende_{false};
};

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    Wirt wirt;
    return wirt.laufen();
}
