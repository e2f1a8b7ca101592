// The errors of the account side: a call to the account service (DienstFehler) and a sync operation
// (AbgleichFehler), each with the short code text that is recorded, logged and handed to the pages.
#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/konto/dienst/saetze.hpp"

namespace kerbo::app {

struct DienstFehler {
    // 401 with the answer code "nicht_angemeldet".
    struct NichtAngemeldet {
        bool operator==(const NichtAngemeldet&) const = default;
    };
    // 409 with the answer code "konflikt"; the service's current version when the answer carried a readable one.
    struct Konflikt {
        std::optional<Fassung> aktuell;
        bool operator==(const Konflikt&) const = default;
    };
    // 409 with any other answer code.
    struct Abgewiesen409 {
        std::string code;
        bool operator==(const Abgewiesen409&) const = default;
    };
    // 404, whatever the answer says.
    struct NichtGefunden {
        bool operator==(const NichtGefunden&) const = default;
    };
    // 413 or 422.
    struct Abgelehnt {
        std::string code;
        bool operator==(const Abgelehnt&) const = default;
    };
    // 429.
    struct ZuViele {
        bool operator==(const ZuViele&) const = default;
    };
    // No answer at all: connection, name resolution, TLS, time limit.
    struct Netz {
        bool operator==(const Netz&) const = default;
    };
    // Every other unsuccessful outcome; the client's own codes are "weiterleitung" and "antwort".
    struct Dienst {
        std::string code;
        std::uint16_t status = 0;
        bool operator==(const Dienst&) const = default;
    };

    std::variant<NichtAngemeldet, Konflikt, Abgewiesen409, NichtGefunden, Abgelehnt, ZuViele, Netz, Dienst> art;

    bool operator==(const DienstFehler&) const = default;
};

// "nicht_angemeldet", "konflikt", the carried code, "nicht_gefunden", "zu_viele", "netz", or
// "dienst_" + status + "_" + code.
std::string fehler_code(const DienstFehler& fehler);

// An answer that does not read as the expected record, whatever success status the service sent.
DienstFehler antwortfehler();

// A service error as the failed result of an operation, built in place from a reference: GCC 12 takes a moved
// error held by value (in a std::unexpected or a parameter) for uninitialised strings (-Wmaybe-uninitialized).
template <typename T>
std::expected<T, DienstFehler> fehlschlag(DienstFehler&& fehler) {
    return std::expected<T, DienstFehler>(std::unexpect, std::move(fehler));
}

// A reader's result as the result of the operation that read it.
template <typename T>
std::expected<T, DienstFehler> antwort_gelesen(std::optional<T> gelesen) {
    if (!gelesen) return fehlschlag<T>(antwortfehler());
    return std::move(*gelesen);
}

struct AbgleichFehler {
    // A file-system operation on the base folder failed; the operating system's text is not kept.
    struct Datei {
        bool operator==(const Datei&) const = default;
    };
    // The mass-deletion guard held the run back with this many deletions.
    struct LoeschenBestaetigen {
        std::uint64_t anzahl = 0;
        bool operator==(const LoeschenBestaetigen&) const = default;
    };
    // A file or folder cannot take its new name because another one has it.
    struct ZielBelegt {
        bool operator==(const ZielBelegt&) const = default;
    };

    using Art = std::variant<DienstFehler, Datei, LoeschenBestaetigen, ZielBelegt>;

    // Implicit, so that a service error is passed on as it came (`return std::unexpected(dienst_fehler)`).
    template <typename T>
    requires std::constructible_from<Art, T> AbgleichFehler(T wert) : art(std::move(wert)) {}
    // In place, without a moved copy in between (see abgleich_fehlschlag).
    template <typename T, typename... Argumente>
    explicit AbgleichFehler(std::in_place_type_t<T> art_von, Argumente&&... argumente)
        : art(art_von, std::forward<Argumente>(argumente)...) {}

    Art art;

    bool operator==(const AbgleichFehler&) const = default;
};

// A service error as the failed result of a sync operation, built in place for the same reason as fehlschlag.
template <typename T>
std::expected<T, AbgleichFehler> abgleich_fehlschlag(DienstFehler&& fehler) {
    return std::expected<T, AbgleichFehler>(std::unexpect, std::in_place_type<DienstFehler>, std::move(fehler));
}
template <typename T>
std::expected<T, AbgleichFehler> abgleich_fehlschlag(AbgleichFehler&& fehler) {
    return std::expected<T, AbgleichFehler>(std::unexpect, std::move(fehler));
}

// fehler_code of a service error, else "datei", "loeschen_bestaetigen" or "ziel_belegt".
std::string abgleich_fehler_code(const AbgleichFehler& fehler);

}  // namespace kerbo::app
