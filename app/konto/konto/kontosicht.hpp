// The account as the pages see it and act on it: the account view, the conflict view and paths, confirming the
// first sync, settling a conflict and the first-sync preview, each with the JSON form the pages read.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/konto/abgleich/konflikt.hpp"
#include "app/konto/abgleich/vorschau.hpp"
#include "app/konto/konto/anmeldung.hpp"
#include "app/konto/konto/konto.hpp"
#include "kern/json.hpp"

namespace kerbo::app {

struct KontoSicht {
    bool angemeldet = false;
    std::optional<std::string> konto_adresse;
    bool bestaetigt = false;
    std::vector<std::string> konflikte;  // the paths of the recorded conflicts
    std::vector<Offen> offen;
    Lage lage;
    std::optional<AnmeldungSicht> anmeldung;
    bool vorschau_bau = false;
    std::string seite_geraet;  // the service's device page, where a device code is confirmed
    bool abgleich_selbst = false;

    bool operator==(const KontoSicht&) const = default;
};

// The two texts of a conflict. Both reach the page as plain strings.
struct KonfliktAnsicht {
    std::string lokal;
    std::string server;

    bool operator==(const KonfliktAnsicht&) const = default;
};

// The path of each recorded conflict, "folder/file", in the order of the state; a conflict whose group has gone
// from the state has none and is left out.
std::vector<std::string> konflikt_pfade(const Ablage& ablage);
// The id of the first recorded conflict with exactly this path.
std::optional<std::string> konflikt_id_nach_pfad(const Ablage& ablage, std::string_view pfad);

// Built on the main thread without the run lock: only the parts it shows are taken from the sync state.
KontoSicht konto_sicht(const Konto& konto);

// Confirms the first sync for the base folder of this moment and requests a run. Confirmed for another folder
// before, the records of that folder are dropped, so that the run starts as the preview showed it. Waits for a
// running sync run.
void konto_bestaetigen(Konto& konto, const std::filesystem::path& basisordner);

// Settles the conflict with this path. The state is saved, the outcome logged, the pages told and a run
// requested, whether it succeeded or not; "nicht_gefunden" (and nothing else happens) when no conflict has the
// path. Otherwise the code of the failure.
std::expected<void, std::string> konflikt_entscheiden(Konto& konto, const std::filesystem::path& basisordner,
                                                      std::string_view pfad, Wahl wahl);

// The local text (empty when the file cannot be read as a snippet's text) and the service's.
std::expected<KonfliktAnsicht, std::string> konflikt_ansicht_bauen(const Konto& konto,
                                                                   const std::filesystem::path& basisordner,
                                                                   std::string_view pfad);

std::expected<VorschauZahlen, std::string> vorschau_holen(const Konto& konto, const std::filesystem::path& basisordner);

// {"laeuft", "letzter_abgleich", "fehler", "loeschen_wartet", "stand_beschaedigt"}, absent values null.
kern::Json lage_serialisieren(const Lage& lage);
// {"benutzercode", "rest_sek", "ausgang"}.
kern::Json anmeldung_sicht_serialisieren(const AnmeldungSicht& sicht);
// {"angemeldet", "konto_adresse", "bestaetigt", "konflikte", "offen", "lage", "anmeldung", "vorschau_bau",
// "seite_geraet", "abgleich_selbst"}, absent values null.
kern::Json kontosicht_serialisieren(const KontoSicht& sicht);
// {"lokal", "server"}.
kern::Json konfliktansicht_serialisieren(const KonfliktAnsicht& ansicht);

}  // namespace kerbo::app
