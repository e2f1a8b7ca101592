// Reading the sync records member by member, so that order, unknown members and null are handled in one place.
#include "app/konto/dienst/saetze.hpp"

#include <limits>

namespace kerbo::app {
namespace {

using kern::Json;

bool lesen(const Json& wert, std::string& ziel) {
    if (!wert.is_string()) return false;
    ziel = wert.get_ref<const std::string&>();
    return true;
}

bool lesen(const Json& wert, std::int64_t& ziel) {
    const std::optional<std::int64_t> zahl = ganzzahl_lesen(wert);
    if (!zahl) return false;
    ziel = *zahl;
    return true;
}

bool lesen(const Json& wert, bool& ziel) {
    if (!wert.is_boolean()) return false;
    ziel = wert.get<bool>();
    return true;
}

// Optional members: missing and null both mean none.
template <typename T>
bool lesen(const Json& wert, std::optional<T>& ziel) {
    if (wert.is_null()) {
        ziel.reset();
        return true;
    }
    T gelesen{};
    if (!lesen(wert, gelesen)) return false;
    ziel = std::move(gelesen);
    return true;
}

// A required member: present and of its type.
template <typename T>
bool pflicht(const Json& objekt, const char* name, T& ziel) {
    const auto gefunden = objekt.find(name);
    return gefunden != objekt.end() && lesen(*gefunden, ziel);
}

}  // namespace

EintragFeld eintrag_feld_erkennen(std::string_view name) {
    static constexpr std::pair<std::string_view, EintragFeld> felder[] = {
        {"folge", EintragFeld::folge},
        {"objekt", EintragFeld::objekt},
        {"id", EintragFeld::id},
        {"geloescht", EintragFeld::geloescht},
        {"ordnername", EintragFeld::ordnername},
        {"gruppe_id", EintragFeld::gruppe_id},
        {"dateiname", EintragFeld::dateiname},
        {"nummer", EintragFeld::nummer},
        {"pruefwert", EintragFeld::pruefwert},
    };
    for (const auto& [text, feld] : felder) {
        if (name == text) return feld;
    }
    return EintragFeld::unbekannt;
}

std::optional<std::int64_t> ganzzahl_lesen(const Json& wert) {
    if (wert.is_number_unsigned()) {
        const auto zahl = wert.get<std::uint64_t>();
        if (zahl > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(zahl);
    }
    if (wert.is_number_integer()) return wert.get<std::int64_t>();
    return std::nullopt;
}

std::optional<Eintrag> eintrag_lesen(const Json& wert) {
    if (!wert.is_object()) return std::nullopt;
    Eintrag eintrag;
    bool folge = false, objekt = false, id = false, geloescht = false;
    for (const auto& [name, mitglied] : wert.items()) {
        bool gut = true;
        switch (eintrag_feld_erkennen(name)) {
            case EintragFeld::folge:
                gut = folge = lesen(mitglied, eintrag.folge);
                break;
            case EintragFeld::objekt:
                gut = objekt = lesen(mitglied, eintrag.objekt);
                break;
            case EintragFeld::id:
                gut = id = lesen(mitglied, eintrag.id);
                break;
            case EintragFeld::geloescht:
                gut = geloescht = lesen(mitglied, eintrag.geloescht);
                break;
            case EintragFeld::ordnername:
                gut = lesen(mitglied, eintrag.ordnername);
                break;
            case EintragFeld::gruppe_id:
                gut = lesen(mitglied, eintrag.gruppe_id);
                break;
            case EintragFeld::dateiname:
                gut = lesen(mitglied, eintrag.dateiname);
                break;
            case EintragFeld::nummer:
                gut = lesen(mitglied, eintrag.nummer);
                break;
            case EintragFeld::pruefwert:
                gut = lesen(mitglied, eintrag.pruefwert);
                break;
            case EintragFeld::unbekannt:
                break;
        }
        if (!gut) return std::nullopt;
    }
    if (!(folge && objekt && id && geloescht)) return std::nullopt;
    return eintrag;
}

std::optional<Seite> seite_lesen(const Json& wert) {
    if (!wert.is_object()) return std::nullopt;
    Seite seite;
    if (!pflicht(wert, "naechste_folge", seite.naechste_folge) || !pflicht(wert, "mehr", seite.mehr)) {
        return std::nullopt;
    }
    const auto eintraege = wert.find("eintraege");
    if (eintraege == wert.end() || !eintraege->is_array()) return std::nullopt;
    seite.eintraege.reserve(eintraege->size());
    for (const Json& element : *eintraege) {
        std::optional<Eintrag> eintrag = eintrag_lesen(element);
        if (!eintrag) return std::nullopt;
        seite.eintraege.push_back(std::move(*eintrag));
    }
    return seite;
}

std::optional<Fassung> fassung_lesen(const Json& wert) {
    if (!wert.is_object()) return std::nullopt;
    Fassung fassung;
    if (!pflicht(wert, "id", fassung.id) || !pflicht(wert, "nummer", fassung.nummer) ||
        !pflicht(wert, "pruefwert", fassung.pruefwert) || !pflicht(wert, "gruppe_id", fassung.gruppe_id) ||
        !pflicht(wert, "dateiname", fassung.dateiname)) {
        return std::nullopt;
    }
    // "inhalt" may be missing (the empty text), but null is no text.
    if (const auto inhalt = wert.find("inhalt"); inhalt != wert.end() && !lesen(*inhalt, fassung.inhalt)) {
        return std::nullopt;
    }
    return fassung;
}

std::optional<Gespeichert> gespeichert_lesen(const Json& wert) {
    if (!wert.is_object()) return std::nullopt;
    Gespeichert gespeichert;
    if (!pflicht(wert, "nummer", gespeichert.nummer) || !pflicht(wert, "pruefwert", gespeichert.pruefwert)) {
        return std::nullopt;
    }
    return gespeichert;
}

}  // namespace kerbo::app
