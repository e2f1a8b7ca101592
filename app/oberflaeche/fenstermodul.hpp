// Loading the window module: by default the file beside the program, found through the program's own path.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "app/oberflaeche/fensterwerk.hpp"

namespace kerbo::app {

// The module file beside the running program.
std::filesystem::path fenstermodul_neben_programm();

// Loads the module (once per file; it stays for the life of the process) and makes a window work with the
// environment. The error names the file and what is wrong with it: missing, not loadable, no entry, another version.
std::expected<std::unique_ptr<Fensterwerk>, std::string> fensterwerk_laden(const std::filesystem::path& modul,
                                                                           const Fensterwerkumgebung& umgebung);

}  // namespace kerbo::app
