// A shell without a display that records what the commands ask of it: for tests and the page test host.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "app/huelle/huelle.hpp"

namespace kerbo::app {

// The thread that constructs it is its main thread; the tasks queued to the main thread wait until that thread
// pumps them. Calls that must come from the main thread, and dialogs that must not, are recorded as violations when
// they break the rule (a test checks that there are none).
class HuelleAttrappe final : public Huelle {
  public:
    struct Fenstervorgang {
        std::string vorgang;  // "bauen", "einblenden", "wiederherstellen", "fokussieren", "verbergen", "schliessen",
                              // "zentrieren", "titel", "minimieren", "schliessanfrage", "ereignis"
        std::string label;
        bool gelungen = true;

        bool operator==(const Fenstervorgang&) const = default;
    };
    struct Ereignis {
        std::string name;
        std::string nutzlast;
        std::vector<std::string> fenster;  // the windows it reached, in build order

        bool operator==(const Ereignis&) const = default;
    };
    enum class Dienst { autostart, ordner_oeffnen, datei_zeigen, link_oeffnen, papierkorb };
    using Dialog = std::variant<Ordnerdialog, Dateidialog>;

    HuelleAttrappe();

    // --- main thread (the tests)
    // Runs every queued task, also those queued meanwhile, on the calling thread; how many ran.
    std::size_t pumpen();
    // Runs queued tasks as they come until the condition holds or the bound passes; whether it holds.
    bool pumpen_bis(const std::function<bool()>& bedingung, std::chrono::milliseconds grenze);
    std::size_t wartende_aufgaben() const;
    std::vector<std::string> verstoesse() const;

    // --- windows
    std::vector<Fenstervorgang> fensterjournal() const;
    std::optional<Fensterplan> fensterplan(std::string_view label) const;
    // The next such call for that label fails and changes nothing ("bauen", "einblenden", …, "ereignis": the page of
    // that window does not take the next event).
    void fehlschlagen_lassen(std::string vorgang, std::string label);
    // What the user does with a window, on the main thread. A close request asks the close handler; whether the
    // window closed.
    void minimieren(const std::string& label);
    bool schliessen_anfragen(const std::string& label);
    // Told about every window call when it takes effect (the page test host mirrors them).
    void fenster_beobachten(std::function<void(const Fenstervorgang&)> beobachter);

    // --- events
    std::vector<Ereignis> ereignisse() const;
    void ereignisse_beobachten(std::function<void(const Ereignis&)> beobachter);

    // --- tray
    // The plan as built, with the texts, check marks and tooltip set since.
    std::optional<Trayplan> tray() const;
    void tray_fehlschlagen_lassen(std::string grund);
    void tray_klicken(const std::string& id);

    // --- hotkey
    void kombination_verweigern(std::string kombination, std::string grund);
    std::vector<std::string> tastenkombinationen() const;
    // The registered hotkey goes down or up (main thread); nothing happens while none is registered.
    void taste(Tastenzustand zustand);

    // --- second launch (main thread)
    void zweitstart(const std::vector<std::string>& argumente, const std::string& ordner);

    // --- dialogs: answers are taken in order; without one left, a dialog is cancelled
    void ordnerdialog_antwortet(std::optional<std::filesystem::path> ordner);
    void dateidialog_antwortet(std::vector<std::filesystem::path> dateien);
    // While held, a dialog blocks its caller as a user who has not answered yet would.
    void dialoge_anhalten();
    void dialoge_freigeben();
    std::size_t offene_dialoge() const;
    bool warten_auf_offene_dialoge(std::size_t anzahl, std::chrono::milliseconds grenze) const;
    std::vector<Dialog> dialogjournal() const;

    // --- desktop services: an empty text lets the service succeed again
    void dienst_fehlschlagen_lassen(Dienst dienst, std::string text);
    // The paths, links or "an"/"aus" of the calls that succeeded, in call order.
    std::vector<std::string> dienstjournal(Dienst dienst) const;

    // --- the process
    std::vector<int> beendet() const;  // the exit codes asked for
    int neustarts() const;

    // Huelle
    void auf_hauptthread(Hauptaufgabe aufgabe) override;
    bool im_hauptthread() const override;
    std::expected<void, std::string> fenster_bauen(const Fensterplan& plan) override;
    std::optional<Fensterlage> fenster_lage(std::string_view label) const override;
    std::vector<std::string> fenster_labels() const override;
    void fenster_einblenden(std::string label) override;
    void fenster_wiederherstellen(std::string label) override;
    void fenster_fokussieren(std::string label) override;
    void fenster_verbergen(std::string label) override;
    void fenster_schliessen(std::string label) override;
    void fenster_zentrieren(std::string label) override;
    void fenster_titel_setzen(std::string label, std::string titel) override;
    void schliesshandler_setzen(Schliesshandler handler) override;
    void ereignis_an_alle(std::string name, std::string nutzlast) override;
    std::expected<void, std::string> tray_bauen(const Trayplan& plan, Trayhandler handler) override;
    void tray_text_setzen(std::string id, std::string text) override;
    void tray_haken_setzen(std::string id, bool haken) override;
    void tray_tooltip_setzen(std::string tooltip) override;
    void tastenhandler_setzen(Tastenhandler handler) override;
    std::expected<void, std::string> tastenkombination_registrieren(const std::string& kombination) override;
    void tastenkombinationen_abmelden() override;
    void zweitstarthandler_setzen(Zweitstarthandler handler) override;
    std::optional<std::filesystem::path> ordner_waehlen(const Ordnerdialog& dialog) override;
    std::vector<std::filesystem::path> dateien_waehlen(const Dateidialog& dialog) override;
    std::expected<void, std::string> autostart_setzen(bool an) override;
    std::expected<void, std::string> ordner_oeffnen(const std::filesystem::path& ordner) override;
    std::expected<void, std::string> datei_zeigen(const std::filesystem::path& datei) override;
    std::expected<void, std::string> link_oeffnen(const std::string& url) override;
    std::expected<void, std::string> in_papierkorb(const std::filesystem::path& pfad) override;
    void beenden(int code) override;
    void neu_starten() override;

  private:
    struct Fenster {
        Fensterplan plan;
        Fensterlage lage;
    };

    void hauptthread_pruefen(std::string_view aufruf);
    // Takes effect now on the main thread, else when pumped; `aenderung` runs under the lock on the window, unless an
    // injected failure takes the call.
    void fenstervorgang(std::string vorgang, std::string label, std::function<void(Fenster&)> aenderung);
    void vorgang_melden(const Fenstervorgang& vorgang);
    // Under the lock.
    bool fehler_nehmen(const std::string& vorgang, const std::string& label);
    Fenster* finden(std::string_view label);
    const Fenster* finden(std::string_view label) const;
    std::expected<void, std::string> dienst(Dienst dienst, std::string eintrag);
    void dialog_abwarten(Dialog dialog);

    const std::thread::id hauptthread_;
    mutable std::mutex sperre_;
    mutable std::condition_variable signal_;
    std::deque<Hauptaufgabe> aufgaben_;
    std::vector<std::string> verstoesse_;

    std::vector<Fenster> fenster_;
    std::vector<Fenstervorgang> fensterjournal_;
    std::map<std::pair<std::string, std::string>, int> fehler_;
    Schliesshandler schliesshandler_;
    std::function<void(const Fenstervorgang&)> fensterbeobachter_;

    std::vector<Ereignis> ereignisse_;
    std::function<void(const Ereignis&)> ereignisbeobachter_;

    std::optional<Trayplan> tray_;
    std::string trayfehler_;
    Trayhandler trayhandler_;

    std::map<std::string, std::string> verweigert_;
    std::vector<std::string> kombinationen_;
    Tastenhandler tastenhandler_;

    Zweitstarthandler zweitstarthandler_;

    std::deque<std::optional<std::filesystem::path>> ordnerantworten_;
    std::deque<std::vector<std::filesystem::path>> dateiantworten_;
    bool dialoge_angehalten_ = false;
    std::size_t offene_dialoge_ = 0;
    std::vector<Dialog> dialogjournal_;

    std::map<Dienst, std::string> dienstfehler_;
    std::map<Dienst, std::vector<std::string>> dienstjournal_;

    std::vector<int> beendet_;
    int neustarts_ = 0;
};

}  // namespace kerbo::app
