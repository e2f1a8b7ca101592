// The preview of the first sync: what it would fetch, upload, find equal and find colliding, counted from the
// account's whole change feed and the base folder without changing either, and without the sync state.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "app/konto/dienst/abgleichdienst.hpp"
#include "app/konto/dienst/fehler.hpp"
#include "kern/json.hpp"

namespace kerbo::app {

struct VorschauZahlen {
    std::uint64_t vom_server = 0;  // server snippets without a local folder or file
    std::uint64_t hochladen = 0;   // local snippet files that no server snippet matched
    std::uint64_t gleich = 0;      // server snippets whose local file holds exactly their text
    // "ordnername/dateiname" of each server snippet whose local file differs, as the service names it, in
    // ascending byte order.
    std::vector<std::string> kollisionen;

    bool operator==(const VorschauZahlen&) const = default;
};

// Reads the feed from its start and fetches the text of each server snippet that has a local file. Local files
// count as the first sync would take them: regular files and real folders under names the service accepts.
// A service error or a base folder that cannot be listed ends it without numbers.
std::expected<VorschauZahlen, AbgleichFehler> vorschau_berechnen(Dienst& dienst,
                                                                 const std::filesystem::path& basisordner);

// {"vom_server", "hochladen", "gleich", "kollisionen"} in this order; compact as text.
kern::Json vorschau_als_json(const VorschauZahlen& zahlen);

}  // namespace kerbo::app
