// The wording of operating-system errors that reach the user.
#include "kern/betriebsfehler.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace kerbo::kern {
namespace {

TEST(Betriebsfehler, MessageThenTheNumber) {
    EXPECT_EQ(betriebsfehler_text(ENOENT), "No such file or directory (os error 2)");

    std::error_code fehler;
    std::filesystem::create_directory("/proc/self/status/x", fehler);  // a path through a regular file
    ASSERT_TRUE(fehler);
    EXPECT_EQ(betriebsfehler_text(fehler), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace kerbo::kern
