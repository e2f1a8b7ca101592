// The resident desktop program: windows, tray, hotkey and typing engine.
#pragma once

namespace kerbo::app {

// Runs the desktop program and gives the process's exit code.
int anwendung_starten();

}  // namespace kerbo::app
