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
//
// Behind the commands: the typing engine on a simulated desktop with an editor in front (pid 11), whose text field
// receives every insertion; the account state with operations that the test scripts; the updater as built (no key,
// so updates are off).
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

#include "app/aktualisierung/aktualisierung.hpp"
#include "app/befehle/konto_befehle.hpp"
#include "app/befehle/suche_eingabe.hpp"
#include "app/befehle/verteiler.hpp"
#include "app/huelle/anwendung.hpp"
#include "app/huelle/fenster.hpp"
#include "app/konto/konto/konto.hpp"
#include "app/motor/motor.hpp"
#include "app/speicher/kern.hpp"
#include "kern/json.hpp"
#include "plattform/sim/welt.hpp"
#include "plattform/umgebung.hpp"
#include "tests/gemeinsam/huelle_attrappe.hpp"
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

// The account operations as the test scripts them: the view, and per operation the value or the error code it
// answers, and the view it leaves behind (which the account state announces as a change). Every call but the view's
// is noted with its arguments.
struct Kontoskript {
    std::mutex sperre;
    Json sicht = Json{{"angemeldet", false},
                      {"konto_adresse", nullptr},
                      {"bestaetigt", false},
                      {"konflikte", Json::array()},
                      {"offen", Json::array()},
                      {"lage",
                       {{"laeuft", false},
                        {"letzter_abgleich", nullptr},
                        {"fehler", nullptr},
                        {"loeschen_wartet", nullptr},
                        {"stand_beschaedigt", false}}},
                      {"anmeldung", nullptr},
                      {"vorschau_bau", false},
                      {"seite_geraet", "https://kerbo.ch/geraet"},
                      {"abgleich_selbst", true}};
    Json antworten = Json::object();
    Json aufrufe = Json::array();
};

std::shared_ptr<app::Kontovorgaenge> kontovorgaenge(const std::shared_ptr<Kontoskript>& skript,
                                                    const app::Anwendung& anwendung) {
    // Notes the call, takes its scripted answer and puts the view it leaves in place.
    auto antwort = [skript, anwendung](Json aufruf) -> Json {
        Json eintrag;
        bool geaendert = false;
        {
            std::lock_guard lock(skript->sperre);
            const std::string name = aufruf.front().get<std::string>();
            skript->aufrufe.push_back(std::move(aufruf));
            eintrag = skript->antworten.value(name, Json::object());
            if (eintrag.contains("sicht_danach")) {
                skript->sicht = eintrag["sicht_danach"];
                geaendert = true;
            }
        }
        if (geaendert) app::ereignis_senden(anwendung, app::ereignis_konto_geaendert);
        return eintrag;
    };
    auto wert = [antwort](Json aufruf) -> app::Kontovorgaenge::Wert {
        const Json eintrag = antwort(std::move(aufruf));
        if (eintrag.contains("fehler")) return std::unexpected(eintrag["fehler"].get<std::string>());
        return eintrag.value("wert", Json());
    };
    auto erfolg = [antwort](Json aufruf) -> app::Kontovorgaenge::Erfolg {
        const Json eintrag = antwort(std::move(aufruf));
        if (eintrag.contains("fehler")) return std::unexpected(eintrag["fehler"].get<std::string>());
        return {};
    };
    auto v = std::make_shared<app::Kontovorgaenge>();
    v->sicht = [skript](app::Konto&) {
        std::lock_guard lock(skript->sperre);
        return skript->sicht;
    };
    v->bestaetigen = [antwort](app::Konto&, const std::filesystem::path&) { antwort(Json::array({"bestaetigen"})); };
    v->abgleichen = [antwort](app::Konto&) { antwort(Json::array({"abgleichen"})); };
    v->loeschen_bestaetigen = [antwort](app::Konto&) { antwort(Json::array({"loeschen_bestaetigen"})); };
    v->anmeldung_abbrechen = [antwort](app::Konto&) { antwort(Json::array({"anmeldung_abbrechen"})); };
    v->anmeldung_beginnen = [wert](const std::shared_ptr<app::Konto>&, std::string_view name) {
        return wert(Json::array({"anmeldung_beginnen", std::string(name)}));
    };
    v->abmeldung_ausfuehren = [erfolg](app::Konto&) { return erfolg(Json::array({"abmeldung_ausfuehren"})); };
    v->vorschau_holen = [wert](app::Konto&, const std::filesystem::path&) {
        return wert(Json::array({"vorschau_holen"}));
    };
    v->konflikt_ansicht_bauen = [wert](app::Konto&, const std::filesystem::path&, const std::string& pfad) {
        return wert(Json::array({"konflikt_ansicht_bauen", pfad}));
    };
    v->konflikt_entscheiden = [erfolg](app::Konto&, const std::filesystem::path&, const std::string& pfad,
                                       app::Wahl wahl) {
        return erfolg(Json::array({"konflikt_entscheiden", pfad, std::string(app::wahl_text(wahl))}));
    };
    return v;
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
        app_.registrieren(std::make_shared<app::Motorumgebung>(welt_->arbeitsplatz()));
        app_.registrieren(app::Konto::konto_neu(zustand_ / "konto", app::MerkmalSpeicher(welt_->schluesselbund())));
        app_.registrieren(kontovorgaenge(kontoskript_, app_));
        auto griff = std::make_shared<app::Anwendungsgriff>(app::Anwendungsgriff::standard(app_.kern()));
        griff->anwendungsordner = [lokal]() -> std::expected<std::filesystem::path, std::string> { return lokal; };
        app_.registrieren(std::move(griff));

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
        if (befehl == "kombination_verweigern") {
            huelle_->kombination_verweigern(text_von(n, "kombination"), text_von(n, "grund"));
            return nullptr;
        }
        if (befehl == "suche_oeffnen") {
            // What the hotkey does.
            app::suche_zeigen(app_);
            return nullptr;
        }
        if (befehl == "ausloesen") return ausloesen(text_von(n, "kuerzel"));
        if (befehl == "hinweis") {
            app::hinweis_senden(app_, app::AusloesungHinweis{text_von(n, "art"), text_von(n, "titel"),
                                                             text_von(n, "makro"), text_von(n, "grund")});
            return nullptr;
        }
        if (befehl == "editor") return Json{{"text", welt_->textfeld(editor_).text()}};
        if (befehl == "konto_skript") {
            std::lock_guard lock(kontoskript_->sperre);
            if (n.contains("sicht")) kontoskript_->sicht = n["sicht"];
            if (n.contains("antworten")) kontoskript_->antworten = n["antworten"];
            return nullptr;
        }
        if (befehl == "lage") return lage();
        return std::unexpected("unbekannter Meta-Befehl " + befehl);
    }

    // The user types the abbreviation of a snippet in the editor: the engine's run, on a thread of its own, as the
    // engine thread starts it after a match.
    std::expected<Json, std::string> ausloesen(const std::string& kuerzel) {
        const auto kern = app_.kern();
        std::optional<kerbo::kern::Baustein> baustein = kern->baustein_nach_kuerzel(kuerzel);
        if (!baustein) return std::unexpected("kein Baustein mit dem Kürzel " + kuerzel);
        if (!welt_->tippen(kuerzel)) return std::unexpected("nicht tippbar: " + kuerzel);
        const auto umgebung = app_.zustand<app::Motorumgebung>();
        laeufe_.emplace_back([umgebung, kern, baustein = std::move(*baustein), kuerzel, app = app_] {
            app::baustein_einsetzen(*umgebung, *kern, baustein, app::Quelle::kuerzel, kuerzel.size(),
                                    app::Einsatzkontext{.getippt = kuerzel}, app::hinweis_rueckruf(app),
                                    app::eingabe_rueckruf(app));
        });
        return nullptr;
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
        return Json{{"fensterjournal", std::move(fenster)},
                    {"dienste", std::move(dienste)},
                    {"dialoge", std::move(dialoge)},
                    {"offene_dialoge", huelle_->offene_dialoge()},
                    {"beendet", huelle_->beendet()},
                    {"neustarts", huelle_->neustarts()},
                    {"tastenkombinationen", huelle_->tastenkombinationen()},
                    {"konto_aufrufe", kontoaufrufe()},
                    {"verstoesse", huelle_->verstoesse()}};
    }

    Json kontoaufrufe() const {
        std::lock_guard lock(kontoskript_->sperre);
        return kontoskript_->aufrufe;
    }

    kerbo::test::TempOrdner ordner_;
    std::filesystem::path basis_;
    std::filesystem::path konfiguration_;
    std::filesystem::path zustand_;
    std::shared_ptr<app::HuelleAttrappe> huelle_ = std::make_shared<app::HuelleAttrappe>();
    app::Anwendung app_{huelle_};
    std::shared_ptr<kerbo::plattform::sim::Welt> welt_ = kerbo::plattform::sim::Welt::neu();
    kerbo::plattform::Fensterkennung editor_ = welt_->fenster_oeffnen({.pid = 11, .pfad = "/usr/bin/editor"});
    std::shared_ptr<Kontoskript> kontoskript_ = std::make_shared<Kontoskript>();
    std::vector<std::jthread> laeufe_;
    Ausgabe aus_;
    std::atomic<bool> ende_{false};
};

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    Wirt wirt;
    return wirt.laufen();
}
