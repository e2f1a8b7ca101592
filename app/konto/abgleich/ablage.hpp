// The sync state: what the device remembers between sync runs, and its file "abgleich.json" in the per-user
// application folder.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerbo::app {

// The last synchronised state of one snippet.
struct BausteinStand {
    std::string gruppe_id;
    std::string dateiname;
    std::int64_t nummer = 0;
    std::string pruefwert;
    std::string hash;  // SHA-256 of the local file at the last sync, 64 lower-case hexadecimal digits

    bool operator==(const BausteinStand&) const = default;
};

// An open conflict between a local change and a server change of one snippet.
struct Konflikt {
    std::string id;
    std::string gruppe_id;
    std::string dateiname;
    std::int64_t nummer = 0;  // the newest server version known

    bool operator==(const Konflikt&) const = default;
};

// One item that the last sync run left open.
struct Offen {
    std::string pfad;
    std::string code;

    bool operator==(const Offen&) const = default;
};

// A plain value: operations copy it whole, change the copy and hand it to the account state to save. The maps
// are keyed by the service's ids and ordered by their bytes, which is also the order in the file.
struct Ablage {
    std::optional<std::string> konto_adresse;
    bool bestaetigt = false;
    std::int64_t folge = 0;
    std::map<std::string, std::string> gruppen;  // group id → local folder name
    std::map<std::string, BausteinStand> bausteine;
    std::vector<Konflikt> konflikte;
    std::vector<Offen> offen;
    // The canonical base folder the first sync was confirmed for; none in a fresh state and in older files.
    std::optional<std::string> basisordner;

    bool operator==(const Ablage&) const = default;
};

struct GeladeneAblage {
    Ablage ablage;
    // The file held no valid sync state and was set aside as "abgleich.json.beschaedigt".
    bool beschaedigt = false;
};

// Loads "abgleich.json" from the folder. A file that cannot be read (missing, unreadable, not UTF-8) counts as
// absent and stays where it is; a file that is not a valid sync state is moved to "abgleich.json.beschaedigt"
// (replacing an older one; a failed move is ignored). Both give a fresh state. Never fails.
GeladeneAblage ablage_laden(const std::filesystem::path& ordner);

// Writes the state to "abgleich.json" in the folder, creating the folder, through "abgleich.json.neu", flushed
// to the disk before it replaces the file. The error is the operating system's text of the failed step; the
// file then keeps its previous content. Two saves must not overlap: callers hold the account's run lock.
std::expected<void, std::string> ablage_schreiben(const std::filesystem::path& ordner, const Ablage& ablage);

// The file's text: one compact JSON object with every member in its fixed order.
std::string ablage_als_text(const Ablage& ablage);
// The file's reading rules; none when the text is not a valid sync state.
std::optional<Ablage> ablage_aus_text(std::string_view text);

}  // namespace kerbo::app
