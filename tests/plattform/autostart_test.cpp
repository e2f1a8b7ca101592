// Start at log-on in the session's autostart folder: the entry runs the program by its whole path, is replaced,
// removed (also when there is none), and leaves other programs' entries alone; a folder it cannot make is an error.
#include "plattform/linux/autostart.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::plattform {
namespace {

namespace fs = std::filesystem;

// The session reads the folder under XDG_CONFIG_HOME; set before anything asks for it, since it is read once.
class SitzungsAutostart : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", konfiguration_.pfad().c_str(), 1); }

    fs::path eintrag(const std::string& name) const {
        return konfiguration_.pfad() / "autostart" / (name + ".desktop");
    }

    test::TempOrdner konfiguration_;
};

TEST_F(SitzungsAutostart, TheEntryIsReplacedAndRemovedAndOtherEntriesStay) {
    const auto unserer = sitzungs_autostart("kerbo-test");
    const auto fremder = sitzungs_autostart("anderes-programm");
    ASSERT_TRUE(fremder->eintragen("/usr/bin/anderes"));

    ASSERT_TRUE(unserer->eintragen("/opt/kerbo alt/kerbo"));
    ASSERT_TRUE(unserer->eintragen("/opt/kerbo/kerbo"));
    const std::string text = test::datei_inhalt(eintrag("kerbo-test"));
    EXPECT_NE(text.find("\nExec=\"/opt/kerbo/kerbo\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("alt"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName=kerbo-test\n"), std::string::npos) << text;

    EXPECT_TRUE(unserer->entfernen());
    EXPECT_FALSE(fs::exists(eintrag("kerbo-test")));
    EXPECT_TRUE(unserer->entfernen());
    EXPECT_TRUE(fs::exists(eintrag("anderes-programm")));
}

TEST_F(SitzungsAutostart, AFolderThatCannotBeMadeIsAnErrorNotASilentSuccess) {
    // The configuration folder's place is taken by a regular file.
    std::ofstream(konfiguration_.pfad() / "autostart") << "kein Ordner";
    const auto eintrag = sitzungs_autostart("kerbo-test");
    EXPECT_FALSE(eintrag->eintragen("/opt/kerbo/kerbo"));
}

}  // namespace
}  // namespace kerbo::plattform
