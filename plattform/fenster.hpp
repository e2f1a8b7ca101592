// The window in front, the process behind a window, and bringing a window back to the front.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kerbo::plattform {

// A window handle as an opaque number; never 0.
using Fensterkennung = std::uint64_t;

// Stands for GetForegroundWindow, GetWindowThreadProcessId, OpenProcess with PROCESS_QUERY_LIMITED_INFORMATION and
// QueryFullProcessImageNameW, SetForegroundWindow and GetCurrentProcessId.
class Fenster {
  public:
    virtual ~Fenster() = default;

    virtual std::optional<Fensterkennung> vorn() = 0;
    // 0 when the window no longer exists.
    virtual std::uint32_t prozess(Fensterkennung fenster) = 0;
    // The full path of the process's executable in UTF-8 (unpaired surrogates become U+FFFD); none when the process
    // cannot be opened or queried.
    virtual std::optional<std::string> programmpfad(std::uint32_t pid) = 0;
    // Whether the desktop made the window the foreground window.
    virtual bool nach_vorn(Fensterkennung fenster) = 0;
    virtual std::uint32_t eigene_pid() = 0;
};

}  // namespace kerbo::plattform
