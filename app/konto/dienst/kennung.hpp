// The ids of groups and snippets on the account service (UUIDs) and the hexadecimal digits that ids and content
// hashes are written with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kerbo::app {

// libsodium picks its implementations once; cheap and safe from any thread afterwards.
void sodium_bereit();

// Appends two lower-case hexadecimal digits per byte, in order.
void hex_anhaengen(std::string_view bytes, std::string& text);

// An id in any standard spelling of a UUID: 32 hexadecimal digits, the 36-character form with hyphens, that form
// in braces, or "urn:uuid:" (either case) before it; digits of either case. Gives the 36-character form in lower
// case, or none for every other text.
std::optional<std::string> kennung_lesen(std::string_view text);

// A new random version-4 UUID in the 36-character lower-case form.
std::string kennung_neu();

}  // namespace kerbo::app
