// The entry that starts the program, without arguments, when the user logs on.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kerbo::plattform {

// A value under the current user's Run key on Windows, a desktop entry in the session's autostart folder on Linux.
// Errors carry the desktop's own text.
class Autostart {
  public:
    virtual ~Autostart() = default;

    // Makes the entry, or replaces it, so that it starts this program.
    virtual std::expected<void, std::string> eintragen(const std::filesystem::path& programm) = 0;
    // Removes the entry; an entry that is not there counts as removed.
    virtual std::expected<void, std::string> entfernen() = 0;
};

}  // namespace kerbo::plattform
