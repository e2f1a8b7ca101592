// Reading the update check's answer.
#include "app/aktualisierung/angebot.hpp"

#include "app/aktualisierung/abruf.hpp"

namespace kerbo::app {
namespace {

Aktualisierungsfehler andere(std::string meldung) {
    return {Fehlerart::andere, std::move(meldung)};
}

// A member of an object: absent, or present with the wrong type, or the string.
struct Zeichenkette {
    bool vorhanden = false;
    const std::string* wert = nullptr;
};

Zeichenkette zeichenkette(const kern::Json& objekt, std::string_view name) {
    const auto stelle = objekt.find(name);
    if (stelle == objekt.end()) return {};
    return {true, stelle->is_string() ? stelle->get_ptr<const std::string*>() : nullptr};
}

struct Eintrag {
    std::string adresse;
    std::string signatur;
};

// An entry with both members as strings and an absolute address; anything else breaks the whole answer.
std::expected<Eintrag, Aktualisierungsfehler> eintrag_lesen(const kern::Json& objekt) {
    if (!objekt.is_object()) return std::unexpected(andere("Plattformeintrag kein Objekt"));
    const Zeichenkette adresse = zeichenkette(objekt, "url");
    const Zeichenkette signatur = zeichenkette(objekt, "signature");
    if (adresse.wert == nullptr || signatur.wert == nullptr) return std::unexpected(andere("url oder signature fehlt"));
    if (!adresse_gueltig(*adresse.wert)) return std::unexpected(andere("url ungueltig"));
    return Eintrag{*adresse.wert, *signatur.wert};
}

}  // namespace

std::expected<std::optional<Angebot>, Aktualisierungsfehler> angebot_lesen(long status, std::string_view koerper,
                                                                           const Version& laufend) {
    if (status < 200 || status > 299) return std::unexpected(andere("Status " + std::to_string(status)));
    if (status == 204) return std::nullopt;
    auto antwort = kern::json_lesen(koerper);
    if (!antwort) return std::unexpected(Aktualisierungsfehler{Fehlerart::netz, "Antwort kein JSON"});
    if (!antwort->is_object()) return std::unexpected(andere("Antwort kein Objekt"));

    const Zeichenkette version = zeichenkette(*antwort, "version");
    const Zeichenkette name = zeichenkette(*antwort, "name");
    if (version.vorhanden == name.vorhanden) return std::unexpected(andere("version und name"));
    const Zeichenkette& gewaehlt = version.vorhanden ? version : name;
    if (gewaehlt.wert == nullptr) return std::unexpected(andere("version kein Text"));
    const auto angeboten = version_lesen_ohne_v(*gewaehlt.wert);
    if (!angeboten) return std::unexpected(andere("version ungueltig"));

    if (const Zeichenkette notes = zeichenkette(*antwort, "notes"); notes.vorhanden && notes.wert == nullptr)
        return std::unexpected(andere("notes kein Text"));
    if (const Zeichenkette datum = zeichenkette(*antwort, "pub_date");
        datum.vorhanden && (datum.wert == nullptr || !rfc3339_gueltig(*datum.wert)))
        return std::unexpected(andere("pub_date ungueltig"));

    // Every entry that the answer names must be whole, also those this program does not use.
    std::optional<Eintrag> gemeinsam;
    std::vector<std::pair<std::string, Eintrag>> eintraege;
    if (const auto plattformen = antwort->find("platforms"); plattformen != antwort->end()) {
        if (!plattformen->is_object()) return std::unexpected(andere("platforms kein Objekt"));
        for (const auto& [schluessel, wert] : plattformen->items()) {
            auto eintrag = eintrag_lesen(wert);
            if (!eintrag) return std::unexpected(eintrag.error());
            eintraege.emplace_back(schluessel, std::move(*eintrag));
        }
    } else {
        auto eintrag = eintrag_lesen(*antwort);
        if (!eintrag) return std::unexpected(eintrag.error());
        gemeinsam = std::move(*eintrag);
    }

    if (version_vergleichen(*angeboten, laufend) != std::strong_ordering::greater) return std::nullopt;

    for (const std::string_view schluessel : plattformschluessel) {
        const Eintrag* gefunden = gemeinsam ? &*gemeinsam : nullptr;
        for (const auto& [name_eintrag, eintrag] : eintraege)
            if (name_eintrag == schluessel) gefunden = &eintrag;
        if (gefunden != nullptr)
            return Angebot{version_text(*angeboten), gefunden->adresse, gefunden->signatur, std::move(*antwort)};
    }
    return std::unexpected(andere("kein Eintrag fuer diese Plattform"));
}

}  // namespace kerbo::app
