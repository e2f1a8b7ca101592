// The login, account and logout endpoints and the readers of their answers.
#include "app/konto/dienst/endpunkte.hpp"

#include <algorithm>

namespace kerbo::app {
namespace {

using kern::Json;

bool text_lesen(const Json& objekt, const char* name, std::string& ziel) {
    const auto gefunden = objekt.find(name);
    if (gefunden == objekt.end() || !gefunden->is_string()) return false;
    ziel = gefunden->get_ref<const std::string&>();
    return true;
}

bool zahl_lesen(const Json& objekt, const char* name, std::uint64_t& ziel) {
    const auto gefunden = objekt.find(name);
    if (gefunden == objekt.end()) return false;
    // The parser makes 5.0 and 1e3 floating-point values and numbers past 64 bits as well.
    if (gefunden->is_number_unsigned()) {
        ziel = gefunden->get<std::uint64_t>();
        return true;
    }
    if (gefunden->is_number_integer() && gefunden->get<std::int64_t>() == 0) {  // "-0"
        ziel = 0;
        return true;
    }
    return false;
}

}  // namespace

bool merkmal_gueltig(std::string_view merkmal) {
    return !merkmal.empty() && merkmal.size() <= 512 &&
           std::ranges::all_of(merkmal, [](char z) { return z >= '!' && z <= '~'; });
}

std::optional<Start> start_lesen(const Json& wert) {
    if (!wert.is_object()) return std::nullopt;
    Start start;
    if (!text_lesen(wert, "geraetecode", start.geraetecode) || !text_lesen(wert, "benutzercode", start.benutzercode) ||
        !text_lesen(wert, "seite", start.seite) || !zahl_lesen(wert, "intervall", start.intervall) ||
        !zahl_lesen(wert, "ablauf", start.ablauf)) {
        return std::nullopt;
    }
    return start;
}

std::optional<Ich> ich_lesen(const Json& wert) {
    if (!wert.is_object()) return std::nullopt;
    Ich konto;
    if (!text_lesen(wert, "konto_adresse", konto.konto_adresse) || !text_lesen(wert, "name", konto.name)) {
        return std::nullopt;
    }
    return konto;
}

std::expected<Start, DienstFehler> geraet_start(DienstVerbindung& verbindung, std::string_view name,
                                                std::string_view plattform) {
    Json koerper = Json::object();
    koerper["name"] = std::string(name);
    koerper["plattform"] = std::string(plattform);
    auto antwort = dienst_anfrage(verbindung, "POST", "/api/app/v1/geraet/start", koerper, grenze_klein);
    if (!antwort) return fehlschlag<Start>(std::move(antwort.error()));
    return antwort_gelesen(start_lesen(*antwort));
}

std::expected<Abholung, DienstFehler> geraet_abholen(DienstVerbindung& verbindung, std::string_view geraetecode) {
    Json koerper = Json::object();
    koerper["geraetecode"] = std::string(geraetecode);
    auto antwort = dienst_anfrage(verbindung, "POST", "/api/app/v1/geraet/abholen", koerper, grenze_klein);
    if (!antwort) {
        const auto* dienst = std::get_if<DienstFehler::Dienst>(&antwort.error().art);
        if (dienst == nullptr || dienst->status != 400) return fehlschlag<Abholung>(std::move(antwort.error()));
        if (dienst->code == "ausstehend") return Abholung{Abholung::Ausstehend{}};
        if (dienst->code == "langsamer") return Abholung{Abholung::Langsamer{}};
        if (dienst->code == "abgelaufen") return Abholung{Abholung::Abgelaufen{}};
        if (dienst->code == "abgelehnt") return Abholung{Abholung::Abgelehnt{}};
        return Abholung{Abholung::Sonstiger{}};
    }
    Abholung::Verbunden verbunden;
    if (!antwort->is_object() || !text_lesen(*antwort, "merkmal", verbunden.merkmal) ||
        !text_lesen(*antwort, "konto_adresse", verbunden.konto_adresse) || !merkmal_gueltig(verbunden.merkmal)) {
        return fehlschlag<Abholung>(antwortfehler());
    }
    return Abholung{std::move(verbunden)};
}

std::expected<Ich, DienstFehler> ich(DienstVerbindung& verbindung) {
    auto antwort = dienst_anfrage(verbindung, "GET", "/api/app/v1/ich", std::nullopt, grenze_klein);
    if (!antwort) return fehlschlag<Ich>(std::move(antwort.error()));
    return antwort_gelesen(ich_lesen(*antwort));
}

std::expected<void, DienstFehler> abmelden_senden(DienstVerbindung& verbindung) {
    auto antwort = dienst_anfrage(verbindung, "POST", "/api/app/v1/abmelden", std::nullopt, grenze_klein);
    if (!antwort) return fehlschlag<void>(std::move(antwort.error()));
    return {};
}

}  // namespace kerbo::app
