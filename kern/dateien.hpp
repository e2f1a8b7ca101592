// Whole-file reads and writes with the operating system's error text, and the atomic replacement through a
// temporary file beside the target.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kerbo::kern {

std::expected<std::string, std::string> datei_lesen(const std::filesystem::path& pfad);

enum class Anlegen { ersetzen, exklusiv };

// Creates or truncates the file and writes the bytes; exklusiv refuses an existing entry of that name (even a
// dangling link) with std::errc::file_exists. A file whose writing failed is left in place.
std::expected<void, std::error_code> datei_anlegen(const std::filesystem::path& pfad, std::string_view inhalt,
                                                   Anlegen art);

// The same with the operating system's error text.
std::expected<void, std::string> datei_schreiben(const std::filesystem::path& pfad, std::string_view inhalt,
                                                 Anlegen art = Anlegen::ersetzen);

// The reasons datei_ersetzen gives when `ziel` is no longer what the caller read.
inline constexpr std::string_view seit_lesen_geaendert = "seit dem Lesen geändert";
inline constexpr std::string_view seit_lesen_geloescht = "seit dem Lesen gelöscht";

// Writes the bytes to a fresh file `temporaer` (an entry already there, even a link, is removed first), then
// renames it over `ziel`. The new file takes the permissions of the file it replaces, and its owner and group when
// the process may set them; a new file gets the default permissions. A failed rename leaves the temporary file.
// With `gelesen`, the bytes the caller read from `ziel` and built the new text from: when `ziel` holds other bytes
// right before the rename, or is gone, someone changed it meanwhile, so it stays as it is, the temporary file is
// removed, and the error is seit_lesen_geaendert or seit_lesen_geloescht.
std::expected<void, std::string> datei_ersetzen(const std::filesystem::path& ziel,
                                                const std::filesystem::path& temporaer, std::string_view inhalt,
                                                std::optional<std::string_view> gelesen = std::nullopt);

}  // namespace kerbo::kern
