// The one log writer of the application: "kerbo.log" with a time stamp per line, rotated past 1000000 bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kerbo::app {

// The process-wide log switch; off until the store turns it on from the settings.
void protokoll_schalten(bool an);
bool protokoll_an();

// "kerbo/logs" in the local application-data folder; empty when there is no such folder.
std::filesystem::path protokoll_ordner();

// Appends one line when logging is on. Never fails and never reports: a line that cannot be written is lost.
void protokoll_schreiben(std::string_view meldung);

// The same into a given folder, for tests and for the writer above.
void protokoll_schreiben_in(const std::filesystem::path& ordner, std::string_view meldung);

// A field that may hold blanks or any character, in double quotes with escapes.
std::string protokollfeld(std::string_view text);

std::string meldung_geschlossen_protokollieren(std::string_view art, std::string_view titel, std::uint32_t zaehler,
                                               std::string_view weg);
void meldung_protokollieren(std::string_view art, std::string_view titel, std::uint32_t zaehler, std::string_view weg);

}  // namespace kerbo::app
