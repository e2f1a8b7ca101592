// The records of the account service's sync answers and their readers: a page of the change feed, one change,
// one stored version of a snippet and the answer to an upload.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/json.hpp"

namespace kerbo::app {

// One change in the feed. "objekt" equal to "gruppe" marks a group change; every other value a snippet change.
struct Eintrag {
    std::int64_t folge = 0;
    std::string objekt;
    std::string id;
    bool geloescht = false;
    std::optional<std::string> ordnername;
    std::optional<std::string> gruppe_id;
    std::optional<std::string> dateiname;
    std::optional<std::int64_t> nummer;
    std::optional<std::string> pruefwert;

    bool operator==(const Eintrag&) const = default;
};

// One page of the change feed.
struct Seite {
    std::vector<Eintrag> eintraege;
    std::int64_t naechste_folge = 0;
    bool mehr = false;

    bool operator==(const Seite&) const = default;
};

// One stored version of a snippet.
struct Fassung {
    std::string id;
    std::int64_t nummer = 0;
    std::string pruefwert;
    std::string gruppe_id;
    std::string dateiname;
    std::string inhalt;

    bool operator==(const Fassung&) const = default;
};

// The answer to an upload.
struct Gespeichert {
    std::int64_t nummer = 0;
    std::string pruefwert;

    bool operator==(const Gespeichert&) const = default;
};

// Which field of an Eintrag a member name stands for, compared byte for byte; unbekannt for every other name.
enum class EintragFeld : std::uint8_t {
    folge,
    objekt,
    id,
    geloescht,
    ordnername,
    gruppe_id,
    dateiname,
    nummer,
    pruefwert,
    unbekannt,
};
EintragFeld eintrag_feld_erkennen(std::string_view name);

// A whole number as the service writes positions and versions: no fraction, no exponent, within the signed
// 64-bit range. The parser makes 5.0 and 1e3 floating-point values and 2^63 an unsigned one, so the kind and
// the range are checked here.
std::optional<std::int64_t> ganzzahl_lesen(const kern::Json& wert);

// The readers take the answer's parsed value (null for an empty or non-JSON body). The value must be one object;
// members of other names are skipped, a required member must be there with its type, an optional one may be
// missing or null. None means the answer does not read, as a whole: the caller turns that into the service
// error "antwort" (antwort_gelesen in fehler.hpp). A record written as an array of its values is refused.
std::optional<Seite> seite_lesen(const kern::Json& wert);
std::optional<Eintrag> eintrag_lesen(const kern::Json& wert);
std::optional<Fassung> fassung_lesen(const kern::Json& wert);
std::optional<Gespeichert> gespeichert_lesen(const kern::Json& wert);

}  // namespace kerbo::app
