// The user's known folders on this desktop. A set Windows variable (LOCALAPPDATA, USERPROFILE) wins, so that
// tests and Windows users behave alike; otherwise the XDG folders apply on Linux and the account's known folders
// on Windows.
#pragma once

#include <filesystem>

#include "plattform/umgebung.hpp"

namespace kerbo::plattform {

// USERPROFILE when set and not empty, else (on Linux) HOME when set and not empty, else the account's home
// folder from the password database or the profile folder the shell reports; empty when none gives a folder.
std::filesystem::path heimordner(const Umgebungsleser& umgebung = umgebung_lesen);

// The roaming application-data folder: $XDG_CONFIG_HOME, else the home folder's ".config"; on Windows the
// account's roaming application-data folder.
std::filesystem::path anwendungsdaten_ordner(const Umgebungsleser& umgebung = umgebung_lesen);

// The local application-data folder: LOCALAPPDATA, else $XDG_STATE_HOME, else the home folder's ".local/state";
// on Windows LOCALAPPDATA, else the account's local application-data folder.
std::filesystem::path lokale_daten_ordner(const Umgebungsleser& umgebung = umgebung_lesen);

}  // namespace kerbo::plattform
