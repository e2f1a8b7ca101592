// A fresh temporary folder per test, removed with everything in it when the test ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

  private:
    std::filesystem::path pfad_;
};

}  // namespace kerbo::test
