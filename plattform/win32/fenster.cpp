// Window handles travel as numbers. Activation joins this thread's input to that of the window in front for the
// moment of SetForegroundWindow, which the desktop otherwise refuses to a program in the background.
#include "plattform/win32/fenster.hpp"

#include <windows.h>

#include "plattform/win32/text.hpp"

namespace kerbo::plattform::win32 {
namespace {

constexpr DWORD pfad_einheiten = 1024;

HWND handle(Fensterkennung fenster) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(fenster));
}

class Fensterwelt final : public Fenster {
  public:
    std::optional<Fensterkennung> vorn() override {
        const HWND fenster = GetForegroundWindow();
        if (fenster == nullptr) return std::nullopt;
        return static_cast<Fensterkennung>(reinterpret_cast<std::uintptr_t>(fenster));
    }

    std::uint32_t prozess(Fensterkennung fenster) override {
        DWORD pid = 0;
        if (IsWindow(handle(fenster)) == 0 || GetWindowThreadProcessId(handle(fenster), &pid) == 0) return 0;
        return pid;
    }

    std::optional<std::string> programmpfad(std::uint32_t pid) override {
        const HANDLE prozess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (prozess == nullptr) return std::nullopt;
        wchar_t puffer[pfad_einheiten];
        DWORD laenge = pfad_einheiten;
        const bool gelesen = QueryFullProcessImageNameW(prozess, 0, puffer, &laenge) != 0;
        CloseHandle(prozess);
        if (!gelesen) return std::nullopt;
        return utf8(std::wstring_view(puffer, laenge));
    }

    bool nach_vorn(Fensterkennung fenster) override {
        const HWND ziel = handle(fenster);
        if (IsWindow(ziel) == 0) return false;
        const DWORD eigener = GetCurrentThreadId();
        const HWND vorn = GetForegroundWindow();
        const DWORD vorderer = vorn != nullptr ? GetWindowThreadProcessId(vorn, nullptr) : 0;
        const bool verbunden = vorderer != 0 && vorderer != eigener && AttachThreadInput(eigener, vorderer, TRUE) != 0;
        const bool vorne = SetForegroundWindow(ziel) != 0;
        if (verbunden) AttachThreadInput(eigener, vorderer, FALSE);
        return vorne;
    }

    std::uint32_t eigene_pid() override { return GetCurrentProcessId(); }
};

}  // namespace

std::shared_ptr<Fenster> windows_fenster() {
    return std::make_shared<Fensterwelt>();
}

}  // namespace kerbo::plattform::win32
