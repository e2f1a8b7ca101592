// The core's built-in text tables: one JSON object per language, parsed once on first lookup.
#pragma once

#include <span>
#include <string_view>

namespace kerbo::kern {

struct Tabellenquelle {
    std::string_view code;  // "de", "fr", "it" or "en"
    std::string_view json;  // a JSON object of text members, keys in the fixed order
};

// The four tables, in the order de, fr, it, en.
std::span<const Tabellenquelle, 4> eingebaute_tabellen() noexcept;

}  // namespace kerbo::kern
