// Key states: the high bit of GetAsyncKeyState, the low bit of GetKeyState(VK_CAPITAL), and what the user holds as
// the keyboard hook saw it.
#include "plattform/win32/tastenlage.hpp"

#include <windows.h>

#include "plattform/win32/tasten.hpp"

namespace kerbo::plattform::win32 {
namespace {

class Lage final : public Tastenlage {
  public:
    bool gedrueckt(std::uint16_t taste) override { return (GetAsyncKeyState(taste) & 0x8000) != 0; }
    bool feststelltaste_an() override { return (GetKeyState(VK_CAPITAL) & 1) != 0; }
    bool gehalten(std::uint16_t taste) override {
        // The generic Shift, Ctrl and Alt are held with either side.
        if (taste >= VK_SHIFT && taste <= VK_MENU) {
            const std::uint16_t links = VK_LSHIFT + 2 * (taste - VK_SHIFT);
            return gehalten(links) || gehalten(links + 1);
        }
        if (const std::optional<bool> gesehen = vom_benutzer_gehalten(taste)) return *gesehen;
        return gedrueckt(taste);
    }
};

}  // namespace

std::shared_ptr<Tastenlage> windows_tastenlage() {
    return std::make_shared<Lage>();
}

}  // namespace kerbo::plattform::win32
