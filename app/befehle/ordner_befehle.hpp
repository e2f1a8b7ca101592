// The small page commands around the base folder, the desktop and the program itself: creating and opening the
// base folder, showing a snippet file, opening allowed links, the rewrite report, and the version.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/befehle/aufruf.hpp"

namespace kerbo::app {

class Huelle;

// The maker's addresses on the about page, values of the build; the about page opens exactly these texts.
inline constexpr std::string_view macher_webseite = "https://kerbo.ch";
inline constexpr std::string_view macher_mail = "mailto:hallo@kerbo.ch";

// The platform this program was built for, as the about page names it.
#ifdef _WIN32
inline constexpr std::string_view bauplattform = "windows";
#else
inline constexpr std::string_view bauplattform = "linux";
#endif

// Whether a page may have the link opened: one of the fixed texts, compared whole and byte for byte.
bool link_erlaubt(std::string_view url);

// Opens the effective base folder in the file manager, but only when it is an existing folder: a page can set the
// base folder to any path, and a file would be opened with its default program. Otherwise the base-folder error
// of a load ("base.missing" or "base.unreadable"), and nothing is opened. The tray's entry uses it too.
std::expected<void, std::string> basisordner_oeffnen(const Kern& kern, Huelle& huelle);

Antwort basisordner_anlegen(const Aufruf& aufruf);
Antwort basisordner_oeffnen(const Aufruf& aufruf);
Antwort datei_zeigen(const Aufruf& aufruf, std::string id);
Antwort link_oeffnen(const Aufruf& aufruf, std::string url);
Antwort umschreibung_bericht(const Aufruf& aufruf);
Antwort umschreibung_quittieren(const Aufruf& aufruf);
Antwort systemeinstellungen_oeffnen(const Aufruf& aufruf, std::string bereich);
Antwort version(const Aufruf& aufruf);

}  // namespace kerbo::app
