// Registering the hotkey of the settings anew.
#include "app/befehle/tastenkombination.hpp"

#include "app/speicher/kern.hpp"
#include "kern/sprache.hpp"

namespace kerbo::app {

std::expected<void, std::string> tastenkombination_registrieren(const Anwendung& app) {
    const std::string kombination = app.kern()->einstellungen().tastenkombination;
    app.huelle().tastenkombinationen_abmelden();
    if (auto registriert = app.huelle().tastenkombination_registrieren(kombination); !registriert) {
        return std::unexpected(
            kern::uebersetzen("error.hotkey", {{"keys", kombination}, {"error", registriert.error()}}));
    }
    return {};
}

}  // namespace kerbo::app
