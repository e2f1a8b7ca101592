// Zip archives for tests, built with libzip from (entry name, content) pairs.
#pragma once

#include <zip.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::test {

inline std::string zip_bauen(const std::vector<std::pair<std::string, std::string>>& eintraege) {
    TempOrdner ordner;
    const auto pfad = ordner / "archiv.zip";
    int fehler = 0;
    zip_t* archiv = zip_open(pfad.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &fehler);
    if (archiv == nullptr) std::abort();
    for (const auto& [name, inhalt] : eintraege) {
        if (name.ends_with('/')) {
            if (zip_dir_add(archiv, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) std::abort();
            continue;
        }
        zip_source_t* quelle = zip_source_buffer(archiv, inhalt.data(), inhalt.size(), 0);
        if (quelle == nullptr || zip_file_add(archiv, name.c_str(), quelle, ZIP_FL_ENC_UTF_8) < 0) std::abort();
    }
    if (zip_close(archiv) != 0) std::abort();
    return datei_inhalt(pfad);
}

}  // namespace kerbo::test
