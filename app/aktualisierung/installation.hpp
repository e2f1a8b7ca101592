// What a verified download is and how its installer would be started: the plan is a pure function of the bytes,
// the program's arguments and SYSTEMROOT; placing the installer file is the only step that writes.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/aktualisierung/fehler.hpp"

namespace kerbo::app {

// The largest download, and the largest installer taken out of a zip archive.
inline constexpr std::uint64_t groesste_installation = 256ull * 1024 * 1024;

enum class Installationsart { exe, msi };

struct Installationsplan {
    Installationsart art = Installationsart::exe;
    std::optional<std::uint64_t> zip_eintrag;  // the archive entry that holds the installer; none: the download
    std::filesystem::path datei;               // where the installer file goes
    std::string programm;                      // what is started: the installer, or msiexec for a package
    std::vector<std::string> parameter;        // each already quoted for a Windows command line
};

// Kind from the first bytes: "MZ", the compound-file signature, or "PK" 03 04 / 05 06 / 07 08 with the first
// entry whose extension is "exe" or "msi". Anything else: a failure of kind "andere". `argumente` are the
// program's arguments without its own path; `systemroot` is the variable SYSTEMROOT if it is set.
std::expected<Installationsplan, Aktualisierungsfehler> installationsplan(std::string_view bytes,
                                                                          const std::filesystem::path& ordner,
                                                                          std::span<const std::string> argumente,
                                                                          const std::optional<std::string>& systemroot);

// The parameters joined by single blanks.
std::string parameterzeile(const Installationsplan& plan);

// One argument as a Windows command line passes it through unchanged.
std::string windows_argument(std::string_view text);

// Moves the download to the plan's file, or takes the archive entry out of it (held to the size limit).
std::expected<void, Aktualisierungsfehler> installer_ablegen(const Installationsplan& plan, std::string_view bytes,
                                                             const std::filesystem::path& download);

// Starts the installer; runs the shell's clean-up right before, and only when, it can start it.
using Installerstarter =
    std::function<std::expected<void, Aktualisierungsfehler>(const Installationsplan&, const std::function<void()>&)>;

// This desktop never runs downloaded bytes: the starter logs its refusal and fails with the kind "datei".
Installerstarter linux_starter(std::function<void(std::string_view)> protokoll);

}  // namespace kerbo::app
