// One place that words the operating system's errors for the pages and reports.
#include "kern/betriebsfehler.hpp"

namespace kerbo::kern {

std::string betriebsfehler_text(const std::error_code& fehler) {
    return fehler.message() + " (os error " + std::to_string(fehler.value()) + ")";
}

std::string betriebsfehler_text(int errno_wert) {
    return betriebsfehler_text(std::error_code(errno_wert, std::generic_category()));
}

}  // namespace kerbo::kern
