// The desktop shell on GTK 3: the tray icon, the global hotkey, the second-launch hand-over, dialogs and desktop
// services; the windows with a web view each and the bridge to the dispatcher come from the window module.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/huelle/huelle.hpp"
#include "app/huelle/laeufer.hpp"
#include "plattform/autostart.hpp"

namespace kerbo::app {

// A request of a page, as the bridge hands it to the core: the command, its argument text, the sending window.
using Seitenbefehl = std::function<void(std::string name, std::string args, std::string fenster, Antwortkanal)>;

struct GtkEinstellungen {
    std::string produkt = "kerbo";  // the icon's name and the tray's id
    std::string programm;           // the program's own path, for the start at log-on and a restart
    std::vector<std::string> argumente;
    int wache = -1;                      // the listening socket of the single-instance guard, or -1
    std::filesystem::path fenstermodul;  // the window module; empty: the one beside the program
    // Told why the window module cannot be loaded (no window opens then); none: standard error.
    std::function<void(const std::string&)> melden;
    // Told when keys start to go to a window being opened although another program's window is in front, and when
    // that ends.
    std::function<void(bool)> tasten_gehalten;
    // How long no window is shown before the windows with their web processes go.
    std::chrono::milliseconds fensterruhe{30000};
    // The start at log-on of the desktop the program runs on; none: the shell cannot set it.
    std::shared_ptr<plattform::Autostart> autostart;
};

// After gtk_init, on the main thread. One per process.
class GtkHuelle final : public Huelle {
  public:
    explicit GtkHuelle(GtkEinstellungen einstellungen);
    ~GtkHuelle() override;

    // The pages' requests go here; set once, before the first window.
    void befehlsziel_setzen(Seitenbefehl ziel);
    // Runs the event loop until beenden; its code.
    int laufen();
    // Test access: runs the function body (it may await) in the window's page and hands its result as JSON text
    // (or the error) to the callback, on the main thread.
    void skript_ausfuehren(const std::string& label, const std::string& skript,
                           std::function<void(std::expected<std::string, std::string>)> fertig);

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
    void tasten_halten(std::string label) override;
    void thema_setzen(std::string thema) override;

    void ereignis_an_alle(std::string name, std::string nutzlast) override;

    std::expected<void, std::string> tray_bauen(const Trayplan& plan, Trayhandler handler) override;
    void tray_text_setzen(std::string id, std::string text) override;
    void tray_haken_setzen(std::string id, bool haken) override;
    void tray_tooltip_setzen(std::string tooltip) override;

    void tastenhandler_setzen(Tastenhandler handler) override;
    std::expected<void, std::string> tastenkombination_registrieren(const std::string& kombination) override;
    void tastenkombinationen_abmelden() override;

    // Second launches are taken from the guard from this call on: set it once the setup is done.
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

    struct Innen;

  private:
    std::unique_ptr<Innen> innen_;
};

// Whether the embedded icon set is there; the start needs it.
bool symbole_vorhanden();

}  // namespace kerbo::app
