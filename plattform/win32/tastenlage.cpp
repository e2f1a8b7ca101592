// Key states: the high bit of GetAsyncKeyState, the low bit of GetKeyState(VK_CAPITAL).
#include "plattform/win32/tastenlage.hpp"

#include <windows.h>

namespace kerbo::plattform::win32 {
namespace {

class Lage final : public Tastenlage {
  public:
    bool gedrueckt(std::uint16_t taste) override { return (GetAsyncKeyState(taste) & 0x8000) != 0; }
    bool feststelltaste_an() override { return (GetKeyState(VK_CAPITAL) & 1) != 0; }
};

}  // namespace

std::shared_ptr<Tastenlage> windows_tastenlage() {
    return std::make_shared<Lage>();
}

}  // namespace kerbo::plattform::win32
