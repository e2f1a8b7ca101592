// Who this program is: its version (set once, in the build) and its application identifier, which names the
// per-user application folder and the credential-store entry.
#pragma once

#include <string_view>

namespace kerbo::app {

inline constexpr std::string_view programmversion = KERBO_VERSION;
inline constexpr std::string_view anwendungskennung = "ch.kerbo.app";

}  // namespace kerbo::app
