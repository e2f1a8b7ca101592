// The account commands: thin adapters that read the page's arguments, call one operation of the account state and
// answer its value or its error code; those that talk to the account service do it on a thread of their own.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/befehle/argumente.hpp"
#include "app/befehle/aufruf.hpp"

namespace kerbo::app {

// The operations of the account state that the commands stand on, each as its callers rely on it. Records come
// back as the JSON values the account side writes them as; errors are the short codes that reach the page
// unchanged. An empty operation is not built yet: its command answers like a command that does not exist.
// Registered as a shared state by the setup; without one the commands use `standard()`.
struct Kontovorgaenge {
    using Wert = std::expected<kern::Json, std::string>;
    using Erfolg = std::expected<void, std::string>;

    std::function<kern::Json(Konto&)> sicht;  // the account view; no network
    // Confirms the first sync for the base folder, saves the sync state, requests a run.
    std::function<void(Konto&, const std::filesystem::path& basis)> bestaetigen;
    std::function<void(Konto&)> abgleichen;
    std::function<void(Konto&)> loeschen_bestaetigen;
    std::function<void(Konto&)> anmeldung_abbrechen;
    // The login's poller keeps its own reference to the account state.
    std::function<Wert(const std::shared_ptr<Konto>&, std::string_view geraetename)> anmeldung_beginnen;
    std::function<Erfolg(Konto&)> abmeldung_ausfuehren;
    std::function<Wert(Konto&, const std::filesystem::path& basis)> vorschau_holen;
    std::function<Wert(Konto&, const std::filesystem::path& basis, const std::string& pfad)> konflikt_ansicht_bauen;
    std::function<Erfolg(Konto&, const std::filesystem::path& basis, const std::string& pfad, Wahl wahl)>
        konflikt_entscheiden;

    // The operations the account state offers so far.
    static Kontovorgaenge standard();
};

// The device name a login starts with.
inline constexpr std::string_view geraetename_befehl = "kerbo";

// The bodies, in a namespace of their own: several share their names with the account state's operations.
namespace befehl {

Antwort konto_sicht(const Aufruf& aufruf);
Antwort konto_abgleichen(const Aufruf& aufruf);
Antwort konto_loeschen_bestaetigen(const Aufruf& aufruf);
Antwort konto_anmeldung_abbrechen(const Aufruf& aufruf);
// The arguments are read so that a missing one is an argument error; neither is kept.
Antwort konto_schutz_setzen(const Aufruf& aufruf, std::string name, std::string kennwort);

// Task bodies: the operation runs as blocking work on a thread of its own, which holds its own reference to the
// account state; "intern" when that work throws or is dropped unrun. Confirming takes the effective base folder.
Antwort konto_bestaetigen(const Aufruf& aufruf);
Antwort konto_anmelden(const Aufruf& aufruf);
Antwort konto_abmelden(const Aufruf& aufruf);
// These three take the effective base folder in the task, before any network work.
Antwort konto_vorschau(const Aufruf& aufruf);
Antwort konto_konflikt_ansicht(const Aufruf& aufruf, std::string pfad);
Antwort konto_konflikt_loesen(const Aufruf& aufruf, std::string pfad, Wahl wahl);

}  // namespace befehl
}  // namespace kerbo::app
