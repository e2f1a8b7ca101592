// One look at the base folder for the sync: its group folders and the snippet-like entries in each, with their
// kinds, as the sending of local changes and the first-sync preview need them.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "app/konto/dienst/fehler.hpp"

namespace kerbo::app {

// The kind of an entry, examined without following a link.
enum class Eintragsart : std::uint8_t { datei, ordner, link, sonstiges };

struct Ordnereintrag {
    std::string name;  // the bytes as on disk
    Eintragsart art = Eintragsart::sonstiges;
    bool ist_text = false;  // the name is UTF-8; no other name is ever sent or recorded

    bool operator==(const Ordnereintrag&) const = default;
};

struct Gruppenordner {
    std::string name;
    bool ist_text = false;
    // Entries whose name ends in ".md" (lower case) and does not begin with ".", of every kind, in ascending
    // byte order. Entries of sub-folders are not looked at.
    std::vector<Ordnereintrag> eintraege;

    bool operator==(const Gruppenordner&) const = default;
};

// Whether a group folder reached through a symbolic link counts. The sync never follows one; the preview counts
// what the store would load.
enum class Ordnerlinks { auslassen, folgen };

// The group folders of the base folder: its entries that are directories and whose name does not begin with ".",
// in ascending byte order, each with its entries. Entries that vanish or cannot be examined while the folders
// are listed are passed over; the base folder or a group folder that cannot be listed is Datei.
std::expected<std::vector<Gruppenordner>, AbgleichFehler> basisordner_abtasten(
    const std::filesystem::path& basisordner, Ordnerlinks links = Ordnerlinks::auslassen);

// A snippet file as the sync takes it: a regular file under a UTF-8 name.
inline bool ist_bausteindatei(const Ordnereintrag& eintrag) {
    return eintrag.art == Eintragsart::datei && eintrag.ist_text;
}

}  // namespace kerbo::app
