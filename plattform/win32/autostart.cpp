// HKCU\Software\Microsoft\Windows\CurrentVersion\Run: the value holds the program path in quotes, so that a path
// with blanks starts the program and not a prefix of it.
#include "plattform/win32/autostart.hpp"

#include <windows.h>

#include "plattform/win32/text.hpp"

namespace kerbo::plattform::win32 {
namespace {

constexpr const wchar_t* run_schluessel = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class Runeintrag final : public Autostart {
  public:
    explicit Runeintrag(std::wstring name) : name_(std::move(name)) {}

    std::expected<void, std::string> eintragen(const std::filesystem::path& programm) override {
        HKEY schluessel = nullptr;
        LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, run_schluessel, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                         &schluessel, nullptr);
        if (status != ERROR_SUCCESS) return std::unexpected(systemfehler(static_cast<std::uint32_t>(status)));
        const std::wstring wert = L"\"" + programm.native() + L"\"";
        status = RegSetValueExW(schluessel, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wert.c_str()),
                                static_cast<DWORD>((wert.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(schluessel);
        if (status != ERROR_SUCCESS) return std::unexpected(systemfehler(static_cast<std::uint32_t>(status)));
        return {};
    }

    std::expected<void, std::string> entfernen() override {
        HKEY schluessel = nullptr;
        LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, run_schluessel, 0, KEY_SET_VALUE, &schluessel);
        if (status == ERROR_FILE_NOT_FOUND) return {};
        if (status != ERROR_SUCCESS) return std::unexpected(systemfehler(static_cast<std::uint32_t>(status)));
        status = RegDeleteValueW(schluessel, name_.c_str());
        RegCloseKey(schluessel);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            return std::unexpected(systemfehler(static_cast<std::uint32_t>(status)));
        return {};
    }

  private:
    std::wstring name_;
};

}  // namespace

std::shared_ptr<Autostart> windows_autostart(std::string_view eintragsname) {
    return std::make_shared<Runeintrag>(utf16(eintragsname));
}

}  // namespace kerbo::plattform::win32
