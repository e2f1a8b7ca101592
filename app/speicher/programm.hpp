// Who this program is: its version (set once, in the build), its application identifier, which names the
// per-user application folder and the credential-store entry, and the address of its account service.
#pragma once

#include <string_view>

namespace kerbo::app {

inline constexpr std::string_view programmversion = KERBO_VERSION;
inline constexpr std::string_view anwendungskennung = "ch.kerbo.app";
// The account service's base URL, without a trailing slash; the download service lives under it.
inline constexpr std::string_view dienst_basis_url = "https://kerbo.ch";

}  // namespace kerbo::app
