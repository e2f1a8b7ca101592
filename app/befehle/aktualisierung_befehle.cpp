// The update commands, and the updater's view of the shell.
#include "app/befehle/aktualisierung_befehle.hpp"

#include <utility>

#include "app/aktualisierung/stand.hpp"
#include "app/befehle/suche_eingabe.hpp"
#include "kern/json_voll.hpp"

namespace kerbo::app {
namespace {

constexpr std::string_view fenster_haupt = "haupt";

// The updater writes its records as compact text already.
Antwort als_antwort(std::string json) {
    return Antworttext{std::move(json)};
}

std::expected<Anwendungsgriff, std::string> griff_nehmen(const Aufruf& aufruf) {
    const auto griff = zustand_nehmen<Anwendungsgriff>(aufruf, "Anwendungsgriff");
    if (!griff) return std::unexpected(griff.error());
    return an_anwendung_gebunden(**griff, aufruf.app);
}

}  // namespace

Anwendungsgriff an_anwendung_gebunden(Anwendungsgriff griff, const Anwendung& app) {
    griff.haupt_vorhanden = [app] { return app.huelle().fenster_existiert(fenster_haupt); };
    griff.haupt_sichtbar = [app]() -> std::expected<bool, std::string> {
        const auto lage = app.huelle().fenster_lage(fenster_haupt);
        if (!lage) return std::unexpected(std::string("fenster"));
        return lage->sichtbar;
    };
    griff.haupt_minimiert = [app]() -> std::expected<bool, std::string> {
        const auto lage = app.huelle().fenster_lage(fenster_haupt);
        if (!lage) return std::unexpected(std::string("fenster"));
        return lage->minimiert;
    };
    griff.eingabe_offen = [app] { return eingabe_offen(app); };
    griff.einfuegung_laeuft = [app] { return einfuegung_laeuft(app); };
    griff.an_alle = [app](std::string_view name, const kern::Json& nutzlast) { ereignis_senden(app, name, nutzlast); };
    griff.beenden = [app](int code) { app.huelle().beenden(code); };
    griff.neu_starten = [app] { app.huelle().neu_starten(); };
    return griff;
}

namespace befehl {

Antwort aktualisierung_sicht(const Aufruf& aufruf) {
    const auto griff = griff_nehmen(aufruf);
    if (!griff) return std::unexpected(griff.error());
    return als_antwort(app::aktualisierung_sicht(*griff));
}

Antwort aktualisierung_bereit(const Aufruf& aufruf) {
    if (const auto griff = aufruf.app.zustand<Anwendungsgriff>(); griff) return app::aktualisierung_bereit(*griff);
    const auto version = gemeldete_version();
    return version ? kern::Json(*version) : kern::Json(nullptr);
}

Antwort aktualisierung_suchen(const Aufruf& aufruf) {
    const auto griff = griff_nehmen(aufruf);
    if (!griff) return std::unexpected(griff.error());
    auto stand = app::aktualisierung_suchen(*griff);
    if (!stand) return std::unexpected(stand.error());
    return als_antwort(std::move(*stand));
}

Antwort aktualisierung_installieren(const Aufruf& aufruf) {
    const auto griff = griff_nehmen(aufruf);
    if (!griff) return std::unexpected(griff.error());
    const auto installiert = app::aktualisierung_installieren(*griff);
    if (!installiert) return std::unexpected(installiert.error());
    return *installiert;
}

}  // namespace befehl
}  // namespace kerbo::app
