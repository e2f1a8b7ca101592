// Sync runs and the sync worker: one run against the service and the base folder, and the thread that merges the
// requests that come close together and decides when a run is due.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/konto/konto/anstoss.hpp"
#include "app/konto/konto/konto.hpp"

namespace kerbo::app {

// One sync run. Without a device token it does nothing at all. Otherwise it looks up the account behind the token
// (a new account starts from a fresh state, a refused token logs the device out with "widerrufen"), checks that
// the base folder is still the one the first sync was confirmed for, and once confirmed runs the engine on a copy
// of the sync state; it saves the copy, logs the outcome, updates the Lage and calls the change callback after
// releasing the run lock.
void abgleich_lauf(Konto& konto, const std::filesystem::path& basisordner, bool loeschen_bestaetigt);

// The base folder as a run records and compares it: absolute, with links and dots resolved as far as it exists.
std::string basisordner_kanonisch(const std::filesystem::path& basisordner);

// The worker's body: acts on a Selbst request at once, then on every request that arrives, or after an hour
// without one. Each time it waits 2 s, merges what else has arrived, and runs when automatic sync is on or a
// merged request asked for a run. Ends when the channel closes.
void abgleich_arbeiter(AnstossEmpfaenger empfaenger, std::shared_ptr<Konto> konto,
                       std::function<std::filesystem::path()> basisordner);

// Creates the request channel, hands its sender to the account (replacing an earlier one) and starts the worker,
// with the wecker of its hourly wait, on the account's threads. `basisordner` is asked anew before each run.
void abgleich_starten(const std::shared_ptr<Konto>& konto, std::function<std::filesystem::path()> basisordner);
// The same on a channel made by the caller, who may keep a sender of its own to watch the worker.
void abgleich_starten_mit(const std::shared_ptr<Konto>& konto, std::function<std::filesystem::path()> basisordner,
                          std::pair<AnstossSender, AnstossEmpfaenger> kanal);

}  // namespace kerbo::app
