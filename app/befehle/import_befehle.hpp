// The two page commands of the CSV import: the preview, which writes nothing, and the run, which computes the
// preview again against the disk as it is and creates one new snippet file per row.
#pragma once

#include <string>
#include <vector>

#include "app/befehle/aufruf.hpp"

namespace kerbo::app {

Antwort import_vorschau(const Aufruf& aufruf, std::vector<std::string> dateien);
// Never fails: what could not be imported is listed in the result.
Antwort import_ausfuehren(const Aufruf& aufruf, std::vector<std::string> dateien);

}  // namespace kerbo::app
