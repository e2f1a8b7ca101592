// Low-level keyboard and mouse hooks on the observing thread, ended by WM_QUIT; simulated keys in one SendInput
// call per batch. The hooks only look: every message goes on to the next hook unchanged.
#include "plattform/win32/tasten.hpp"

#include <windows.h>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace kerbo::plattform::win32 {
namespace {

// Windows calls a low-level hook without any context, on the thread that installed it: the observers of the
// loop running on this thread.
struct Melder {
    Tastenmelder tasten;
    Mausmelder maus;
};
thread_local Melder* aktive_melder = nullptr;

// What the user holds, as the hooks saw it: the scan code with bit 16 set per held key, 0 when up. The system's own
// simulated keys do not count.
constexpr std::uint32_t gehalten_bit = 0x10000;
std::array<std::atomic<std::uint32_t>, 256> benutzertasten{};
std::atomic<int> laufende_haken = 0;

// With AltGr the system adds a left Ctrl of its own, with this scan code, and adds it again with the right Alt.
constexpr std::uint32_t altgr_strg_scancode = 0x21D;
constexpr std::uint16_t vk_strg_links = 162;

void benutzer_merken(const KBDLLHOOKSTRUCT& satz, bool los) {
    if (satz.dwExtraInfo == eingabemarke || satz.vkCode >= benutzertasten.size()) return;
    benutzertasten[satz.vkCode] = los ? 0 : (satz.scanCode | gehalten_bit);
}

LRESULT CALLBACK tastatur_haken(int code, WPARAM nachricht, LPARAM daten) {
    if (code >= 0 && aktive_melder != nullptr && aktive_melder->tasten) {
        const auto* satz = reinterpret_cast<const KBDLLHOOKSTRUCT*>(daten);
        const bool druck = nachricht == WM_KEYDOWN || nachricht == WM_SYSKEYDOWN;
        const bool los = nachricht == WM_KEYUP || nachricht == WM_SYSKEYUP;
        if (druck || los) {
            benutzer_merken(*satz, los);
            const Tastensatz gemeldet{.taste = static_cast<std::uint16_t>(satz->vkCode),
                                      .scancode = static_cast<std::uint16_t>(satz->scanCode),
                                      .losgelassen = los,
                                      .erweitert = (satz->flags & LLKHF_EXTENDED) != 0,
                                      .extra = static_cast<std::uint64_t>(satz->dwExtraInfo)};
            // Nothing may unwind into the system's caller.
            try {
                aktive_melder->tasten(gemeldet);
            } catch (...) {
            }
        }
    }
    return CallNextHookEx(nullptr, code, nachricht, daten);
}

std::optional<Maussatz> maussatz(WPARAM nachricht) {
    switch (nachricht) {
        case WM_LBUTTONDOWN:
            return Maussatz{Maustaste::links, false};
        case WM_LBUTTONUP:
            return Maussatz{Maustaste::links, true};
        case WM_RBUTTONDOWN:
            return Maussatz{Maustaste::rechts, false};
        case WM_RBUTTONUP:
            return Maussatz{Maustaste::rechts, true};
        case WM_MBUTTONDOWN:
            return Maussatz{Maustaste::mitte, false};
        case WM_MBUTTONUP:
            return Maussatz{Maustaste::mitte, true};
        case WM_XBUTTONDOWN:
            return Maussatz{Maustaste::seite, false};
        case WM_XBUTTONUP:
            return Maussatz{Maustaste::seite, true};
        case WM_MOUSEWHEEL:
            return Maussatz{Maustaste::rad, false};
        default:
            return std::nullopt;
    }
}

LRESULT CALLBACK maus_haken(int code, WPARAM nachricht, LPARAM daten) {
    if (code >= 0 && aktive_melder != nullptr && aktive_melder->maus) {
        if (const auto satz = maussatz(nachricht)) {
            try {
                aktive_melder->maus(*satz);
            } catch (...) {
            }
        }
    }
    return CallNextHookEx(nullptr, code, nachricht, daten);
}

class Haken final : public Tasten {
  public:
    Beobachtungsende beobachten(Tastenmelder tasten, Mausmelder maus) override {
        // The thread needs its message queue before anyone can post WM_QUIT to it.
        MSG nachricht;
        PeekMessageW(&nachricht, nullptr, WM_USER, WM_USER, PM_NOREMOVE);

        // From here on an end requested from elsewhere waits in the queue, also while the hooks are being set.
        {
            std::lock_guard sperre(sperre_);
            faden_ = GetCurrentThreadId();
        }
        Melder melder{std::move(tasten), std::move(maus)};
        aktive_melder = &melder;
        HHOOK tastatur = SetWindowsHookExW(WH_KEYBOARD_LL, tastatur_haken, nullptr, 0);
        HHOOK maushaken = tastatur != nullptr ? SetWindowsHookExW(WH_MOUSE_LL, maus_haken, nullptr, 0) : nullptr;
        if (tastatur != nullptr) {
            // The keys held now are the user's, as far as the system can tell.
            if (laufende_haken++ == 0)
                for (std::size_t t = 1; t < benutzertasten.size(); ++t)
                    benutzertasten[t] = (GetAsyncKeyState(static_cast<int>(t)) & 0x8000) != 0 ? gehalten_bit : 0;
            while (GetMessageW(&nachricht, nullptr, 0, 0) > 0) {
            }
            --laufende_haken;
            if (maushaken != nullptr) UnhookWindowsHookEx(maushaken);
            UnhookWindowsHookEx(tastatur);
        }
        {
            std::lock_guard sperre(sperre_);
            faden_ = 0;
        }
        // An end that came for a loop that never ran, or came twice, must not end the next one.
        while (PeekMessageW(&nachricht, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        aktive_melder = nullptr;
        if (tastatur == nullptr) return Beobachtungsende::nicht_installiert;
        return Beobachtungsende::schleife_beendet;
    }

    void beenden() override {
        std::lock_guard sperre(sperre_);
        if (faden_ != 0) PostThreadMessageW(faden_, WM_QUIT, 0, 0);
    }

    bool beobachtet() override { return laufende_haken > 0; }

    void senden(std::span<const Tastensatz> saetze) override {
        std::vector<INPUT> eingaben;
        eingaben.reserve(saetze.size());
        for (const Tastensatz& satz : saetze) {
            // The user's AltGr goes down again as the right Alt alone: the system adds its left Ctrl itself.
            if (!satz.losgelassen && satz.taste == vk_strg_links &&
                benutzertasten[vk_strg_links] == (altgr_strg_scancode | gehalten_bit))
                continue;
            INPUT& eingabe = eingaben.emplace_back();
            eingabe.type = INPUT_KEYBOARD;
            eingabe.ki.wVk = satz.taste;
            eingabe.ki.wScan = satz.scancode;
            eingabe.ki.dwFlags =
                (satz.losgelassen ? KEYEVENTF_KEYUP : 0) | (satz.erweitert ? KEYEVENTF_EXTENDEDKEY : 0);
            eingabe.ki.time = 0;
            eingabe.ki.dwExtraInfo = static_cast<ULONG_PTR>(satz.extra);
        }
        if (!eingaben.empty()) SendInput(static_cast<UINT>(eingaben.size()), eingaben.data(), sizeof(INPUT));
    }

  private:
    std::mutex sperre_;
    DWORD faden_ = 0;
};

}  // namespace

std::optional<bool> vom_benutzer_gehalten(std::uint16_t taste) {
    if (laufende_haken == 0 || taste >= benutzertasten.size()) return std::nullopt;
    return benutzertasten[taste] != 0;
}

std::shared_ptr<Tasten> windows_tasten() {
    return std::make_shared<Haken>();
}

}  // namespace kerbo::plattform::win32
