// The Windows backends with the process's real clocks.
#include "plattform/win32/arbeitsplatz.hpp"

#include "plattform/win32/belegung.hpp"
#include "plattform/win32/fenster.hpp"
#include "plattform/win32/tasten.hpp"
#include "plattform/win32/tastenlage.hpp"
#include "plattform/win32/zwischenablage.hpp"

namespace kerbo::plattform::win32 {

Arbeitsplatz windows_arbeitsplatz() {
    return {.uhr = echte_uhr(),
            .tasten = windows_tasten(),
            .tastenlage = windows_tastenlage(),
            .belegung = windows_belegung(),
            .zwischenablage = windows_zwischenablage(),
            .fenster = windows_fenster()};
}

}  // namespace kerbo::plattform::win32
