// The ready-made symbol group and switching a whole group on or off: file operations on one group folder.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kerbo::app {

struct Symbol {
    std::string_view schluessel;  // the title is the text of "symbols." followed by it
    std::string_view zeichen;
    std::string_view kuerzel;
};

// The 40 rows of the symbol group, in their fixed order.
const std::vector<Symbol>& symboltabelle();

// Creates the group named by "symbols.group" in the current language and the symbol snippets whose abbreviation
// it does not hold yet, inactive. The error is the operating system's text.
std::expected<void, std::string> symbolgruppe_anlegen(const std::filesystem::path& basis);

// Rewrites the `active` flag of every snippet file of the group (the files the loader loads) whose flag differs.
// The caller has checked the group name. A missing group folder changes nothing.
std::expected<void, std::string> gruppe_aktiv_setzen(const std::filesystem::path& basis, std::string_view gruppe,
                                                     bool aktiv);

}  // namespace kerbo::app
