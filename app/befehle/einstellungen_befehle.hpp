// Reading and writing the settings from the pages. Writing is where a change takes effect in the running process:
// the hotkey rule first, then the save, then one reaction per changed setting in a fixed order (language, base
// folder, start at log-on, automatic sync, hotkey), and last the two events.
#pragma once

#include "app/befehle/aufruf.hpp"
#include "app/speicher/einstellungen.hpp"

namespace kerbo::app {

Antwort einstellungen_lesen(const Aufruf& aufruf);
// Keys missing from `werte` have taken their defaults already. A hotkey that cannot be registered is answered
// only after all other work; the settings stay saved.
Antwort einstellungen_schreiben(const Aufruf& aufruf, Einstellungen werte);

}  // namespace kerbo::app
