// The six windows of the program, each showing one page, and the one way to open a window by its label.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/huelle/anwendung.hpp"

namespace kerbo::app {

struct Fensterzeile {
    std::string_view label;
    std::string_view seite;
    std::string_view titelschluessel;  // a key of the core's text tables; empty: the fixed title "kerbo"
    Fenstergroesse groesse;
    Fenstergroesse mindestgroesse;
    bool rahmen = true;
    bool groesse_aenderbar = true;
    bool immer_oben = false;
    bool in_taskleiste = true;
};

// The row of a label, compared exactly; none for a label that names no window.
std::optional<Fensterzeile> fensterzeile(std::string_view label);

// The title in the current language.
std::string fenstertitel(const Fensterzeile& zeile);

// Shows the window with that label, building it when it does not exist yet; a label that names no window does
// nothing. Any thread: the whole body runs on the main thread, so two opens of one label build one window.
void fenster_zeigen(const Anwendung& app, std::string label);

}  // namespace kerbo::app
