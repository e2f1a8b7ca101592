// The clipboard calls, opened without an owner window. Blocks are read whole (GlobalSize) and written as movable
// global blocks, which the clipboard owns once SetClipboardData accepts them and we free when it refuses.
#include "plattform/win32/zwischenablage.hpp"

#include <windows.h>

#include <cstring>

#include "plattform/win32/text.hpp"

namespace kerbo::plattform::win32 {
namespace {

// Formats whose data is a GDI or owner handle, not a global memory block: GlobalSize and GlobalLock must never see
// them.
bool ist_handle(std::uint32_t format) {
    switch (format) {
        case CF_BITMAP:
        case CF_PALETTE:
        case CF_ENHMETAFILE:
        case CF_OWNERDISPLAY:
        case CF_DSPBITMAP:
        case CF_DSPENHMETAFILE:
            return true;
        default:
            return format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST;
    }
}

class WindowsZwischenablage final : public Zwischenablage {
  public:
    bool oeffnen() override { return OpenClipboard(nullptr) != 0; }
    bool schliessen() override { return CloseClipboard() != 0; }
    std::uint32_t naechstes_format(std::uint32_t format) override { return EnumClipboardFormats(format); }

    std::optional<Zwischenablageblock> daten(std::uint32_t format) override {
        if (ist_handle(format)) return std::nullopt;
        const HANDLE handle = GetClipboardData(format);
        if (handle == nullptr) return std::nullopt;
        const SIZE_T groesse = GlobalSize(handle);
        const void* zeiger = GlobalLock(handle);
        if (zeiger == nullptr) return std::nullopt;
        Zwischenablageblock block(groesse);
        if (groesse > 0) std::memcpy(block.data(), zeiger, groesse);
        GlobalUnlock(handle);
        return block;
    }

    bool leeren() override { return EmptyClipboard() != 0; }

    bool setzen(std::uint32_t format, std::span<const std::byte> block) override {
        // A block of 0 bytes cannot be locked; one zero byte stands in for it.
        const SIZE_T groesse = block.empty() ? 1 : block.size();
        const HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, groesse);
        if (handle == nullptr) return false;
        void* zeiger = GlobalLock(handle);
        if (zeiger == nullptr) {
            GlobalFree(handle);
            return false;
        }
        if (!block.empty()) std::memcpy(zeiger, block.data(), block.size());
        GlobalUnlock(handle);
        if (SetClipboardData(format, handle) == nullptr) {
            GlobalFree(handle);
            return false;
        }
        return true;
    }

    std::uint32_t format_registrieren(std::string_view name) override {
        if (name.empty()) return 0;
        return RegisterClipboardFormatW(utf16(name).c_str());
    }
};

}  // namespace

std::shared_ptr<Zwischenablage> windows_zwischenablage() {
    return std::make_shared<WindowsZwischenablage>();
}

}  // namespace kerbo::plattform::win32
