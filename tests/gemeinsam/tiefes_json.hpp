// A JSON member nested far deeper than any file or message of the program, for the tests of every reader of JSON.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kerbo::test {

// `"name":` and `tiefe` lists inside each other. Put another member after it: the object that holds the deep value
// then grows, and a value built from the whole text would be copied level by level.
inline std::string tiefes_mitglied(std::string_view name, std::size_t tiefe = 88000) {
    return "\"" + std::string(name) + "\":" + std::string(tiefe, '[') + std::string(tiefe, ']');
}

}  // namespace kerbo::test
