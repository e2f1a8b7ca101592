// The tray menu's changeable items: the shell addresses them by id, and the record, registered as shared state
// once the tray is built, tells the settings, the pause switch and the status monitor which ids to change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kerbo::app {

// The id of the tray icon.
inline constexpr std::string_view tray_kennung = "kerbo";

struct TrayMenue {
    struct Texteintrag {
        std::string id;
        std::string schluessel;  // the key of the core's text tables that gives its text

        bool operator==(const Texteintrag&) const = default;
    };

    // The six text items, top to bottom.
    std::vector<Texteintrag> texteintraege{{"oeffnen", "menu.open"}, {"suche", "menu.search"},
                                           {"basis", "menu.base"},   {"einstellungen", "menu.settings"},
                                           {"ueber", "menu.about"},  {"beenden", "menu.quit"}};
    std::string status = "status";  // the status line, disabled
    std::string pause = "pause";    // the check item; its text is "menu.pause"

    bool operator==(const TrayMenue&) const = default;
};

}  // namespace kerbo::app
