// A fresh temporary folder per test, removed with everything in it when the test ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace kerbo::test {

class TempOrdner {
  public:
    TempOrdner() {
        std::string muster = (std::filesystem::temp_directory_path() / "kerbo-test-XXXXXX").string();
        if (::mkdtemp(muster.data()) == nullptr) std::abort();
        pfad_ = muster;
    }
    TempOrdner(const TempOrdner&) = delete;
    TempOrdner& operator=(const TempOrdner&) = delete;
    ~TempOrdner() {
        std::error_code fehler;
        std::filesystem::remove_all(pfad_, fehler);
    }

    const std::filesystem::path& pfad() const { return pfad_; }
    std::filesystem::path operator/(const std::filesystem::path& rest) const { return pfad_ / rest; }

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

// The process's working folder for as long as it lives; the one before comes back at the end. For a test that shows
// nothing is written below wherever the program was started.
class Arbeitsordner {
  public:
    explicit Arbeitsordner(const std::filesystem::path& ordner) : vorher_(std::filesystem::current_path()) {
        std::filesystem::current_path(ordner);
    }
    Arbeitsordner(const Arbeitsordner&) = delete;
    Arbeitsordner& operator=(const Arbeitsordner&) = delete;
    ~Arbeitsordner() { std::filesystem::current_path(vorher_); }

  private:
    std::filesystem::path vorher_;
};

// The whole file, or the empty text when it cannot be read.
inline std::string datei_inhalt(const std::filesystem::path& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
}

}  // namespace kerbo::test
