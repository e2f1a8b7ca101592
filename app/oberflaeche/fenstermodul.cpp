// Loading the window module with the dynamic loader, and the checks that turn a missing or foreign file into an
// error instead of a crash.
#include "app/oberflaeche/fenstermodul.hpp"

#include <dlfcn.h>

namespace kerbo::app {

std::filesystem::path fenstermodul_neben_programm() {
    std::error_code fehler;
    const auto programm = std::filesystem::read_symlink("/proc/self/exe", fehler);
    if (fehler) return fenstermodul_name;
    return programm.parent_path() / fenstermodul_name;
}

std::expected<std::unique_ptr<Fensterwerk>, std::string> fensterwerk_laden(const std::filesystem::path& modul,
                                                                           const Fensterwerkumgebung& umgebung) {
    const std::string name = "the window module " + modul.string();
    // The loader looks a bare name up in the library path: only a path with a folder names this file.
    if (!modul.has_parent_path()) return std::unexpected(name + " is not a path to a file");
    std::error_code fehler;
    if (!std::filesystem::is_regular_file(modul, fehler)) return std::unexpected(name + " is missing");
    void* bibliothek = ::dlopen(modul.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (bibliothek == nullptr) {
        const char* grund = ::dlerror();
        return std::unexpected(name + " cannot be loaded: " + (grund ? grund : "unknown error"));
    }
    auto einstieg = reinterpret_cast<Fensterwerkeinstieg>(::dlsym(bibliothek, fensterwerk_einstieg));
    if (einstieg == nullptr) return std::unexpected(name + " has no entry " + fensterwerk_einstieg);
    Fensterwerk* werk = einstieg(fensterwerk_fassung, &umgebung);
    if (werk == nullptr) return std::unexpected(name + " belongs to another build of the program");
    return std::unique_ptr<Fensterwerk>(werk);
}

}  // namespace kerbo::app
