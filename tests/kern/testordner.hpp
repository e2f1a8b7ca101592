// A fresh temporary folder per test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace kerbo::tests {

class Testordner {
  public:
    Testordner() {
        std::random_device zufall;
        const std::string name = "kerbo-test-" + std::to_string(zufall()) + "-" + std::to_string(zufall());
        pfad_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(pfad_);
    }
    ~Testordner() {
        std::error_code fehler;
        std::filesystem::remove_all(pfad_, fehler);
    }
    Testordner(const Testordner&) = delete;
    Testordner& operator=(const Testordner&) = delete;

    const std::filesystem::path& pfad() const { return pfad_; }

    // Writes a file below the folder, creating the folders on the way.
    std::filesystem::path datei(const std::filesystem::path& relativ, std::string_view text = {}) const {
        const std::filesystem::path ziel = pfad_ / relativ;
        std::filesystem::create_directories(ziel.parent_path());
        std::ofstream(ziel, std::ios::binary) << text;
        return ziel;
    }

  private:
    std::filesystem::path pfad_;
};

inline std::string datei_lesen(const std::filesystem::path& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
}

}  // namespace kerbo::tests
