// The update status, error texts and command bodies.
#include "app/aktualisierung/stand.hpp"

#include "app/aktualisierung/angebot.hpp"
#include "kern/sprache.hpp"

namespace kerbo::app {
namespace {

std::optional<std::int64_t> gesucht_lesen(const Anwendungsgriff& griff) {
    const auto ordner = daten_ordner(griff);
    return ordner ? letzte_suche_lesen(*ordner) : std::nullopt;
}

}  // namespace

std::string status_als_json(const AktualisierungStand& stand) {
    kern::Json objekt = kern::Json::object();
    objekt["stand"] = stand.stand;
    objekt["version"] = stand.version ? kern::Json(*stand.version) : kern::Json(nullptr);
    objekt["gesucht"] = stand.gesucht ? kern::Json(*stand.gesucht) : kern::Json(nullptr);
    return kern::json_kompakt(objekt);
}

std::string aktualisierung_fehlertext(std::string code) {
    if (code == "signatur") return kern::uebersetzen("error.update_signature");
    if (code == "laeuft") return kern::uebersetzen("error.update_busy");
    return kern::uebersetzen("error.update_network");
}

std::optional<std::string> gemeldete_version(Aktualisierungslage& lage) {
    const std::lock_guard sperre(lage.sperre);
    return lage.vorgemerkte_version;
}

std::optional<std::string> gemeldete_version() {
    return gemeldete_version(aktualisierungslage());
}

std::string aktualisierung_sicht(const Anwendungsgriff& griff) {
    return status_als_json({aktualisierung_an(griff) ? "aktuell" : "aus", std::nullopt, gesucht_lesen(griff)});
}

std::expected<std::string, std::string> aktualisierung_suchen(const Anwendungsgriff& griff, std::stop_token halt) {
    if (!aktualisierung_an(griff)) return status_als_json({"aus", std::nullopt, std::nullopt});
    auto flagge = Suchflagge::nehmen(griff.lage->suche_laeuft);
    if (!flagge) return std::unexpected(aktualisierung_fehlertext("laeuft"));
    const auto gefunden = suche_ausfuehren(griff, std::move(halt));
    if (!gefunden) return std::unexpected(aktualisierung_fehlertext(gefunden.error()));
    AktualisierungStand stand{"aktuell", std::nullopt, gesucht_lesen(griff)};
    if (*gefunden) {
        stand.stand = "verfuegbar";
        stand.version = (*gefunden)->version;
    }
    return status_als_json(stand);
}

std::expected<bool, std::string> aktualisierung_installieren(const Anwendungsgriff& griff, std::stop_token halt) {
    auto ergebnis = laden_und_installieren(griff, std::move(halt));
    if (!ergebnis) return std::unexpected(aktualisierung_fehlertext(std::move(ergebnis.error())));
    return *ergebnis;
}

kern::Json aktualisierung_bereit(const Anwendungsgriff& griff) {
    const auto version = gemeldete_version(*griff.lage);
    return version ? kern::Json(*version) : kern::Json(nullptr);
}

}  // namespace kerbo::app
