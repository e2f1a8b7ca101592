// Which keys are down at this moment, and whether Caps Lock is on.
#pragma once

#include <cstdint>

namespace kerbo::plattform {

// Stands for GetAsyncKeyState (high bit) and GetKeyState(VK_CAPITAL) (low bit). Inside a keyboard observer the
// state is the one before the reported record: a key does not yet count as down in the call for its own press.
// The generic codes 16, 17 and 18 are down while either of their left and right keys is.
class Tastenlage {
  public:
    virtual ~Tastenlage() = default;

    virtual bool gedrueckt(std::uint16_t taste) = 0;
    virtual bool feststelltaste_an() = 0;
    // Whether the user holds the key: the presses and releases the system simulated itself do not count, so a key
    // it let go of while the user holds it is still held, and a key the user let go of meanwhile is not.
    virtual bool gehalten(std::uint16_t taste) = 0;
};

}  // namespace kerbo::plattform
