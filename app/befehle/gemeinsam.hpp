// What several command bodies share: the effective base folder as a path that is safe to hand to the system,
// paths as display text, and the reload that every change of snippet files ends with.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "app/befehle/aufruf.hpp"

namespace kerbo::app {

class Kern;

// A path as text; bytes that are not UTF-8 become U+FFFD.
std::string pfad_als_text(const std::filesystem::path& pfad);

// Whether the path holds a NUL, at which the system call would cut it and reach another file.
bool hat_nul(const std::filesystem::path& pfad);

// The base-folder error for a folder that cannot be read, with the operating system's text of why.
std::string basis_unlesbar(const std::filesystem::path& basis, const std::string& fehler);

// The effective base folder when files may be written under it; else the store's base-folder error for a folder
// it cannot use, or the operating system's text for an invalid argument when it holds a NUL (a hand-edited settings
// file can put one there).
std::expected<std::filesystem::path, std::string> basis_fuer_dateien(const Kern& kern);

// Reloads the store, then tells every window: the order every command that changed snippet files ends with.
void neu_laden_und_melden(const Aufruf& aufruf);

}  // namespace kerbo::app
