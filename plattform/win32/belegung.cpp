// ToUnicodeEx with flags 4, so the layout's state stays as it is and a dead key pending in the program in front
// stays pending; 8 UTF-16 units, as many as a key can give.
#include "plattform/win32/belegung.hpp"

#include <windows.h>

namespace kerbo::plattform::win32 {
namespace {

constexpr UINT zustand_unveraendert = 4;
constexpr int einheiten_hoechstens = 8;

class Layout final : public Belegung {
  public:
    Tastenzeichen zeichen(std::uint16_t taste, std::uint16_t scancode, const Tastenzustand& zustand) override {
        // No window in front: the thread id 0 gives this thread's own layout.
        const HWND vorn = GetForegroundWindow();
        const DWORD faden = vorn != nullptr ? GetWindowThreadProcessId(vorn, nullptr) : 0;
        const HKL layout = GetKeyboardLayout(faden);
        wchar_t puffer[einheiten_hoechstens] = {};
        const int ergebnis =
            ToUnicodeEx(taste, scancode, zustand.data(), puffer, einheiten_hoechstens, zustand_unveraendert, layout);
        Tastenzeichen zeichen{.ergebnis = ergebnis, .einheiten = {}};
        if (ergebnis > 0) {
            const int anzahl = ergebnis < einheiten_hoechstens ? ergebnis : einheiten_hoechstens;
            zeichen.einheiten.assign(puffer, puffer + anzahl);
        } else if (ergebnis < 0) {
            zeichen.einheiten.assign(puffer, puffer + 1);
        }
        return zeichen;
    }
};

}  // namespace

std::shared_ptr<Belegung> windows_belegung() {
    return std::make_shared<Layout>();
}

}  // namespace kerbo::plattform::win32
