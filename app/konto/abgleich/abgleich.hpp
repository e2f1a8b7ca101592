// The sync engine's entry: one run of both phases (pulling the service's changes, then sending the local ones) on
// the caller's copy of the sync state, with the run's context, its counters and the records both phases share.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/konto/abgleich/ablage.hpp"
#include "app/konto/dienst/abgleichdienst.hpp"
#include "app/konto/dienst/fehler.hpp"
#include "app/speicher/kern.hpp"

namespace kerbo::app {

// The context of one run, handed to both phases.
struct AbgleichKontext {
    Dienst& dienst;
    std::filesystem::path basisordner;
    Ablage& ablage;  // the caller's copy, changed in place
    const Papierkorb& papierkorb;
    std::uint64_t geholt = 0;           // server texts written into local files
    std::uint64_t gesendet = 0;         // local texts the service accepted
    std::uint64_t lokal_entfernt = 0;   // local files moved to the recycle bin for snippets deleted on the service
    std::uint64_t dienst_entfernt = 0;  // snippets deleted on the service
    bool loeschen_bestaetigt = false;   // the user confirmed a held-back mass deletion
};

// The result of a successful run.
struct AbgleichZahlen {
    std::uint64_t geholt = 0;
    std::uint64_t gesendet = 0;
    std::uint64_t lokal_entfernt = 0;
    std::uint64_t dienst_entfernt = 0;
    std::uint64_t konflikte = 0;  // conflicts in the state after the run, old ones included
    std::uint64_t offen = 0;      // notes of this run

    bool operator==(const AbgleichZahlen&) const = default;
};

// Empties the notes of the previous run, pulls, then sends; the first error ends the run, and what was done
// before it stays in the state. Never logs and never saves: the caller does both.
std::expected<AbgleichZahlen, AbgleichFehler> abgleichen(Dienst& dienst, const std::filesystem::path& basisordner,
                                                         Ablage& ablage, const Papierkorb& papierkorb,
                                                         bool loeschen_bestaetigt);

// Appends a note; notes are never merged.
void hinweis_merken(Ablage& ablage, std::string pfad, std::string code);

// Records a conflict, or only refreshes the version number of the one recorded for the id.
void konflikt_eintragen(Ablage& ablage, std::string_view id, std::string_view gruppe_id, std::string_view dateiname,
                        std::int64_t nummer);

bool hat_konflikt(const Ablage& ablage, std::string_view id);

// The mass-deletion guard of both phases: more than 10 deletions, or at least 3 that are more than half of the
// `bestand` stored snippets.
bool loeschschutz_greift(std::uint64_t loeschungen, std::uint64_t bestand);

// Service errors that end a phase at once (NichtAngemeldet, ZuViele, Netz, Dienst); the others are handled
// change by change.
bool beendet_lauf(const DienstFehler& fehler);

}  // namespace kerbo::app
