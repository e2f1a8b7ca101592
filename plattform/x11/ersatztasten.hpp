// The spare keys mapped for virtual keys the layout lacks, recorded on the display's root window while they are
// mapped, so that a later start gives back what a process that ended during a run left behind.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "plattform/x11/anzeige.hpp"
#include "plattform/x11/tastencodes.hpp"

namespace kerbo::plattform::x11 {

// The spare keys of one connection. The record names a window of that connection: while it exists, the keys are in
// use; once it is gone, whatever of them still holds what was mapped was left behind.
class Ersatzbuch {
  public:
    // Records the keysym with its capital on the keycode, then maps them there. The caller flushes.
    void belegen(Display* anzeige, std::uint8_t keycode, Keysym keysym);
    // Each key that still holds what was mapped gets its empty mapping back (another program may have mapped it
    // anew meanwhile), and the record goes.
    void zurueckgeben(Display* anzeige);
    // The connection is gone, and its window with it: what it mapped counts as left behind.
    void vergessen();

  private:
    unsigned long zeuge_ = 0;    // the window that stands for this connection
    unsigned long eintrag_ = 0;  // the atom of the record's property on the root window, named after that window
    std::vector<std::array<std::uint32_t, 3>> belegt_;  // keycode, keysym, capital
};

// Gives back what connections that are gone left behind: each recorded key that still holds exactly what was
// mapped gets its empty mapping back, and the record goes. Records of live connections are left alone.
void liegengebliebene_ersatztasten_zurueckgeben(Display* anzeige);

}  // namespace kerbo::plattform::x11
