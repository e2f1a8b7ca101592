// Moving files and folders to the desktop's recycle bin.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace kerbo::plattform {

// Moves every path; stops at the first that cannot be moved, with the desktop's own error text.
std::expected<void, std::string> in_den_papierkorb(const std::vector<std::filesystem::path>& pfade);

}  // namespace kerbo::plattform
