// The user's preferred interface languages, most preferred first, as the desktop states them.
#pragma once

#include <string>
#include <vector>

#include "plattform/umgebung.hpp"

namespace kerbo::plattform {

// LANGUAGE (a colon-separated list), then LC_ALL, LC_MESSAGES and LANG; codeset and modifier are cut and
// "_" becomes "-", so "de_CH.UTF-8@euro" gives "de-CH". Empty values and repeats are left out. On Windows the
// environment has no say: the user's preferred interface languages as the system keeps them ("de-CH").
std::vector<std::string> bevorzugte_sprachen(const Umgebungsleser& umgebung);

// The same from the process environment.
std::vector<std::string> bevorzugte_sprachen();

}  // namespace kerbo::plattform
