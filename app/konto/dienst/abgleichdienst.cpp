// The sync endpoints: a path built from the arguments, one request, and the reader of the answer.
#include "app/konto/dienst/abgleichdienst.hpp"

#include <string>

#include "app/konto/dienst/kennung.hpp"

namespace kerbo::app {
namespace {

using kern::Json;

constexpr std::string_view bausteine_pfad = "/api/app/v1/bausteine/";
constexpr std::string_view gruppen_pfad = "/api/app/v1/gruppen/";

// The path for an id, or none when the id is no UUID.
std::optional<std::string> pfad_mit_kennung(std::string_view anfang, std::string_view id) {
    std::optional<std::string> kennung = kennung_lesen(id);
    if (!kennung) return std::nullopt;
    return std::string(anfang) + *kennung;
}

DienstFehler nicht_gefunden() {
    return DienstFehler{DienstFehler::NichtGefunden{}};
}

// For the operations without a result: every successful answer counts, whatever its body.
std::expected<void, DienstFehler> ohne_ergebnis(std::expected<Json, DienstFehler> antwort) {
    if (!antwort) return fehlschlag<void>(std::move(antwort.error()));
    return {};
}

}  // namespace

std::expected<Seite, DienstFehler> seite_holen(DienstVerbindung& verbindung, std::int64_t seit) {
    const std::string pfad = "/api/app/v1/abgleich?seit=" + std::to_string(seit < 0 ? 0 : seit);
    auto antwort = dienst_anfrage(verbindung, "GET", pfad, std::nullopt, grenze_gross);
    if (!antwort) return fehlschlag<Seite>(std::move(antwort.error()));
    return antwort_gelesen(seite_lesen(*antwort));
}

std::expected<Fassung, DienstFehler> fassung_holen(DienstVerbindung& verbindung, std::string_view id) {
    const std::optional<std::string> pfad = pfad_mit_kennung(bausteine_pfad, id);
    if (!pfad) return fehlschlag<Fassung>(nicht_gefunden());
    auto antwort = dienst_anfrage(verbindung, "GET", *pfad, std::nullopt, grenze_gross);
    if (!antwort) return fehlschlag<Fassung>(std::move(antwort.error()));
    return antwort_gelesen(fassung_lesen(*antwort));
}

std::expected<Gespeichert, DienstFehler> baustein_senden(DienstVerbindung& verbindung, std::string_view id,
                                                         std::string_view gruppe_id, std::string_view dateiname,
                                                         std::optional<std::int64_t> basis_fassung,
                                                         std::string_view inhalt) {
    const std::optional<std::string> pfad = pfad_mit_kennung(bausteine_pfad, id);
    if (!pfad) return fehlschlag<Gespeichert>(nicht_gefunden());
    Json koerper = Json::object();
    koerper["basis_fassung"] = basis_fassung ? Json(*basis_fassung) : Json(nullptr);
    koerper["dateiname"] = std::string(dateiname);
    koerper["gruppe_id"] = std::string(gruppe_id);
    koerper["inhalt"] = std::string(inhalt);
    auto antwort = dienst_anfrage(verbindung, "PUT", *pfad, koerper, grenze_gross);
    if (!antwort) return fehlschlag<Gespeichert>(std::move(antwort.error()));
    return antwort_gelesen(gespeichert_lesen(*antwort));
}

std::expected<void, DienstFehler> baustein_entfernen(DienstVerbindung& verbindung, std::string_view id,
                                                     std::int64_t basis_fassung) {
    const std::optional<std::string> pfad = pfad_mit_kennung(bausteine_pfad, id);
    if (!pfad) return fehlschlag<void>(nicht_gefunden());
    return ohne_ergebnis(dienst_anfrage(verbindung, "DELETE", *pfad + "?basis_fassung=" + std::to_string(basis_fassung),
                                        std::nullopt, grenze_gross));
}

std::expected<void, DienstFehler> gruppe_senden(DienstVerbindung& verbindung, std::string_view id,
                                                std::string_view ordnername) {
    const std::optional<std::string> pfad = pfad_mit_kennung(gruppen_pfad, id);
    if (!pfad) return fehlschlag<void>(nicht_gefunden());
    Json koerper = Json::object();
    koerper["ordnername"] = std::string(ordnername);
    return ohne_ergebnis(dienst_anfrage(verbindung, "PUT", *pfad, koerper, grenze_klein));
}

std::expected<void, DienstFehler> gruppe_entfernen(DienstVerbindung& verbindung, std::string_view id) {
    const std::optional<std::string> pfad = pfad_mit_kennung(gruppen_pfad, id);
    if (!pfad) return fehlschlag<void>(nicht_gefunden());
    return ohne_ergebnis(dienst_anfrage(verbindung, "DELETE", *pfad, std::nullopt, grenze_klein));
}

std::expected<Ich, DienstFehler> VerbindungsDienst::ich() {
    return app::ich(verbindung_);
}

std::expected<Seite, DienstFehler> VerbindungsDienst::seite_holen(std::int64_t seit) {
    return app::seite_holen(verbindung_, seit);
}

std::expected<Fassung, DienstFehler> VerbindungsDienst::fassung_holen(std::string_view id) {
    return app::fassung_holen(verbindung_, id);
}

std::expected<Gespeichert, DienstFehler> VerbindungsDienst::baustein_senden(std::string_view id,
                                                                            std::string_view gruppe_id,
                                                                            std::string_view dateiname,
                                                                            std::optional<std::int64_t> basis_fassung,
                                                                            std::string_view inhalt) {
    return app::baustein_senden(verbindung_, id, gruppe_id, dateiname, basis_fassung, inhalt);
}

std::expected<void, DienstFehler> VerbindungsDienst::baustein_entfernen(std::string_view id,
                                                                        std::int64_t basis_fassung) {
    return app::baustein_entfernen(verbindung_, id, basis_fassung);
}

std::expected<void, DienstFehler> VerbindungsDienst::gruppe_senden(std::string_view id, std::string_view ordnername) {
    return app::gruppe_senden(verbindung_, id, ordnername);
}

std::expected<void, DienstFehler> VerbindungsDienst::gruppe_entfernen(std::string_view id) {
    return app::gruppe_entfernen(verbindung_, id);
}

}  // namespace kerbo::app
