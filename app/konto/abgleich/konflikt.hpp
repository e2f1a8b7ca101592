// Settling a recorded sync conflict by the user's choice of text: on the local files, on the account service and
// on the caller's copy of the sync state.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/konto/abgleich/ablage.hpp"
#include "app/konto/dienst/abgleichdienst.hpp"
#include "app/konto/dienst/fehler.hpp"
#include "app/speicher/kern.hpp"

namespace kerbo::app {

// Which text wins: the local one is sent as the new version; the server's replaces the local file, which goes to
// the recycle bin; or both are kept, the local one under a copy name beside the server's.
enum class Wahl { meine, server, beide };

// "Meine", "Server" or "Beide", as the log writes the choice.
std::string_view wahl_name(Wahl wahl);

// The stem the local text of `beide` is kept under: the file name without its trailing ".md" (all of them),
// followed by " (lokal)".
std::string kopie_stamm(std::string_view dateiname);

// Settles the first conflict recorded for the id. A conflict whose group has gone is dropped without touching a
// file or the service. Steps done stay done when a later one fails; only the code of a failure leaves. On success
// every conflict of the id is gone and the snippet's record describes the text now both in the file and on the
// service. A refused `meine` because the service moved on again keeps the conflict against the newer version.
std::expected<void, AbgleichFehler> konflikt_loesen(Dienst& dienst, const std::filesystem::path& basisordner,
                                                    Ablage& ablage, const Papierkorb& papierkorb, std::string_view id,
                                                    Wahl wahl);

}  // namespace kerbo::app
