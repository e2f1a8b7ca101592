// The sending phase, the second phase of a sync run: the base folder compared with the run's copy of the sync
// state, and what changed on this device sent to the account service: new groups, new, changed and moved snippet
// files, snippets whose file is gone, and groups that nothing refers to any more.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "app/konto/abgleich/abgleich.hpp"

namespace kerbo::app {

// The sending phase. An ending service error or a file error ends it at once; what was sent before stays sent
// and recorded.
std::expected<void, AbgleichFehler> lokal_senden(AbgleichKontext& kontext);

// Uploads the file `datei` of the group folder `ordner` as the snippet `id` of the group `gruppe_id`;
// `basis_fassung` is the recorded version of a snippet the service knows, none for a new one. Only an ending error
// is returned; every other outcome is recorded (the snippet's record, a conflict or a note).
std::expected<void, AbgleichFehler> datei_senden(AbgleichKontext& kontext, std::string_view id,
                                                 std::string_view gruppe_id, std::string_view ordner,
                                                 std::string_view datei, std::optional<std::int64_t> basis_fassung);

}  // namespace kerbo::app
