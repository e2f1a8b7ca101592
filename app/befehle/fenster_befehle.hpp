// The commands that open windows and the native pickers, and the last step of the first start.
#pragma once

#include <string>

#include "app/befehle/aufruf.hpp"

namespace kerbo::app {

// Task bodies: the dialogs wait for the user on the task's thread, the window work goes to the main thread.
Antwort ordner_waehlen(const Aufruf& aufruf);
Antwort csv_waehlen(const Aufruf& aufruf);
Antwort fenster_oeffnen(const Aufruf& aufruf, std::string name);
Antwort erster_start_abschliessen(const Aufruf& aufruf);

}  // namespace kerbo::app
