// Start at log-on as an entry in the session's autostart folder.
#pragma once

#include <memory>
#include <string_view>

#include "plattform/autostart.hpp"

namespace kerbo::plattform {

// The entry is the file `<eintragsname>.desktop` in the user's autostart folder; the name is also its title.
std::shared_ptr<Autostart> sitzungs_autostart(std::string_view eintragsname);

}  // namespace kerbo::plattform
