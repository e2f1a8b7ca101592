// The pull, the first phase of a sync run: the account's change feed read whole, merged per group and snippet, and
// applied to the group folders and snippet files of the base folder and to the run's copy of the sync state.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/konto/abgleich/abgleich.hpp"

namespace kerbo::app {

// Reads the feed from `seit`, page after page while a page says "mehr" and its "naechste_folge" moves past the
// position asked for, and hands every change to `jeder` in feed order. The new position: the greater of the
// position asked for last and the last page's "naechste_folge".
std::expected<std::int64_t, DienstFehler> feed_lesen(Dienst& dienst, std::int64_t seit,
                                                     const std::function<void(Eintrag&&)>& jeder);

// The merged changes: one per (is a group change, id), the later one replacing the earlier.
using Aenderungssatz = std::map<std::pair<bool, std::string>, Eintrag>;

struct AufgeteilteAenderungen {
    std::vector<Eintrag> gruppen;    // ascending by the id's bytes
    std::vector<Eintrag> bausteine;  // ascending by the id's bytes
};
AufgeteilteAenderungen eintraege_aufteilen(Aenderungssatz satz);

// What the pull records for a snippet: group, number and check value from the change.
BausteinStand stand_bauen(const Eintrag& eintrag, std::string dateiname, std::string hash);

// The pull. An error ends it at once; what was applied before stays, on disk and in the state, and "folge" keeps
// its old value, so the next run reads the same changes again.
std::expected<void, AbgleichFehler> vom_dienst_holen(AbgleichKontext& kontext);

}  // namespace kerbo::app
