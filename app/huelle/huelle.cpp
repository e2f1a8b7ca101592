// The one piece of the shell interface that is the same for every shell.
#include "app/huelle/huelle.hpp"

#include <utility>

namespace kerbo::app {

void Huelle::jetzt_oder_auf_hauptthread(Hauptaufgabe aufgabe) {
    if (im_hauptthread()) {
        aufgabe();
    } else {
        auf_hauptthread(std::move(aufgabe));
    }
}

}  // namespace kerbo::app
