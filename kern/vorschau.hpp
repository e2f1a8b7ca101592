// The preview of a snippet's content: one step per segment, embedded snippets in place, dates filled in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/datum.hpp"
#include "kern/expansion.hpp"

namespace kerbo::kern {

struct VorschauTeil {
    std::string art;  // "text", "key", "clipboard", "cursor", "select", "delay", "snippet-missing", "filled",
                      // "field", "optional" or "optional-end"
    std::string wert;
    bool operator==(const VorschauTeil&) const = default;
};

// Never fails: an embedding the expansion would refuse is shown as "snippet-missing"; when the embeddings pass the
// bounds of one walk, that step for the embedding where they were passed is the last.
std::vector<VorschauTeil> vorschau_erstellen(std::string_view inhalt, std::optional<std::string_view> kuerzel,
                                             Datumzeit jetzt, std::string_view sprache,
                                             const Nachschlagen& nachschlagen);

}  // namespace kerbo::kern
