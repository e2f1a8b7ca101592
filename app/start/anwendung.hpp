// The resident desktop program: windows, tray, hotkey and typing engine.
#pragma once

#include <span>
#include <string>

namespace kerbo::app {

// Runs the desktop program and gives the process's exit code. The arguments as the process got them, the program
// path first; a second launch hands them to the first and ends.
int anwendung_starten(std::span<const std::string> argumente);

}  // namespace kerbo::app
