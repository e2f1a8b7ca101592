// The global hotkey that opens the search: exactly one is registered at a time, the one of the settings.
#pragma once

#include <expected>
#include <string>

#include "app/huelle/anwendung.hpp"

namespace kerbo::app {

// Main thread. Drops every registered hotkey, then registers the one of the settings. On failure no hotkey is
// left, and the error is the translated "error.hotkey" naming the text and the shell's reason.
std::expected<void, std::string> tastenkombination_registrieren(const Anwendung& app);

}  // namespace kerbo::app
