// Plain snippet text from the little HTML that imported snippets hold: line breaks, bold and span tags,
// links and character references. Everything else is copied unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kerbo::kern {

struct HtmlTag {
    std::string name;        // ASCII lower case
    std::size_t laenge = 0;  // bytes, up to and including the ">"
    bool schliessend = false;
    bool operator==(const HtmlTag&) const = default;
};

// `text` starts at a "<".
std::optional<HtmlTag> tag_lesen(std::string_view text);

// Never fails; linear in the length of the text.
std::string html_zu_text(std::string_view text);

}  // namespace kerbo::kern
