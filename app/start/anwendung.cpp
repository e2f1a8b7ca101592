// Stands in for the desktop program until its shell exists, so that a start without options fails visibly.
#include "app/start/anwendung.hpp"

#include <iostream>

namespace kerbo::app {

int anwendung_starten() {
    std::cerr << "kerbo: the desktop program is not built yet; only \"kerbo --umschreiben <base folder> <backup "
                 "folder>\" works so far\n";
    return 1;
}

}  // namespace kerbo::app
