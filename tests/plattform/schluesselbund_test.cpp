// The Secret Service credential store against a real keyring on the session bus that scripts/sitzung starts:
// missing entries told apart from failures, replacing, deleting, and a store that cannot be reached.
#include "plattform/linux/schluesselbund.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/gemeinsam/prozess.hpp"

namespace kerbo::plattform {
namespace {

constexpr const char* ohne_bus_schalter = "KERBO_TEST_OHNE_BUS";

std::string ergebnis(const std::expected<std::string, Schluesselfehler>& e) {
    if (e) return "'" + *e + "'";
    return e.error() == Schluesselfehler::kein_eintrag ? "kein_eintrag" : "gescheitert";
}

std::string ergebnis(const std::expected<void, Schluesselfehler>& e) {
    if (e) return "ok";
    return e.error() == Schluesselfehler::kein_eintrag ? "kein_eintrag" : "gescheitert";
}

class Geheimdienst : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true") {
            FAIL() << "no session bus: run the tests through scripts/sitzung";
        }
        GTEST_SKIP() << "no session bus: run the tests through scripts/sitzung";
    }

    // Test processes may run side by side on one keyring: each test keeps to a user name of its own.
    std::string benutzer() const {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid());
    }
};

TEST_F(Geheimdienst, KeepsOneSecretPerServiceAndUser) {
    const auto bund = geheimdienst_schluesselbund();
    const std::string b = benutzer();
    struct Fall {
        std::string schritt;
        std::function<std::string()> tun;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {"nothing stored yet", [&] { return ergebnis(bund->lesen("ch.kerbo.test", b)); }, "kein_eintrag"},
        {"deleting what is not there", [&] { return ergebnis(bund->loeschen("ch.kerbo.test", b)); }, "kein_eintrag"},
        {"storing", [&] { return ergebnis(bund->schreiben("ch.kerbo.test", b, "erstes")); }, "ok"},
        {"reading it back", [&] { return ergebnis(bund->lesen("ch.kerbo.test", b)); }, "'erstes'"},
        {"storing again replaces", [&] { return ergebnis(bund->schreiben("ch.kerbo.test", b, "zweites ä €")); }, "ok"},
        {"the new secret", [&] { return ergebnis(bund->lesen("ch.kerbo.test", b)); }, "'zweites ä €'"},
        {"a new store object finds it",
         [&] { return ergebnis(geheimdienst_schluesselbund()->lesen("ch.kerbo.test", b)); }, "'zweites ä €'"},
        {"another user is another entry", [&] { return ergebnis(bund->lesen("ch.kerbo.test", b + "x")); },
         "kein_eintrag"},
        {"another service is another entry", [&] { return ergebnis(bund->lesen("ch.kerbo.anders", b)); },
         "kein_eintrag"},
        {"deleting", [&] { return ergebnis(bund->loeschen("ch.kerbo.test", b)); }, "ok"},
        {"deleting again", [&] { return ergebnis(bund->loeschen("ch.kerbo.test", b)); }, "kein_eintrag"},
        {"gone", [&] { return ergebnis(bund->lesen("ch.kerbo.test", b)); }, "kein_eintrag"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.schritt);
        EXPECT_EQ(fall.tun(), fall.erwartet);
    }
}

TEST_F(Geheimdienst, RefusesWhatCouldNotComeBackUnchanged) {
    const auto bund = geheimdienst_schluesselbund();
    const std::string b = benutzer();
    EXPECT_EQ(ergebnis(bund->schreiben("ch.kerbo.test", b, "a\xFF")), "gescheitert");
    EXPECT_EQ(ergebnis(bund->schreiben("ch.kerbo.test", b, std::string("a\0b", 3))), "gescheitert");
    EXPECT_EQ(ergebnis(bund->lesen("ch.kerbo.test", b)), "kein_eintrag");
    EXPECT_EQ(ergebnis(bund->lesen("ch.kerbo.test", b + "\xFF")), "gescheitert");
}

// The session bus connection lives as long as the process, so the unreachable store is met in a child process
// of this test binary whose bus address leads nowhere.
TEST_F(Geheimdienst, AStoreThatCannotBeReachedFailsAndIsNoMissingEntry) {
    if (std::getenv(ohne_bus_schalter) != nullptr) {
        const auto bund = geheimdienst_schluesselbund();
        EXPECT_EQ(ergebnis(bund->lesen("ch.kerbo.test", "geraet")), "gescheitert");
        EXPECT_EQ(ergebnis(bund->schreiben("ch.kerbo.test", "geraet", "t")), "gescheitert");
        EXPECT_EQ(ergebnis(bund->loeschen("ch.kerbo.test", "geraet")), "gescheitert");
        return;
    }
    const std::filesystem::path selbst = std::filesystem::read_symlink("/proc/self/exe");
    const test::Lauf lauf = test::programm_ausfuehren(
        selbst, {"--gtest_filter=Geheimdienst.AStoreThatCannotBeReachedFailsAndIsNoMissingEntry"},
        {{ohne_bus_schalter, "1"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kerbo-bus"}});
    EXPECT_EQ(lauf.code, 0) << lauf.aus << lauf.fehler;
    EXPECT_NE(lauf.aus.find("[  PASSED  ] 1 test."), std::string::npos) << lauf.aus;
}

}  // namespace
}  // namespace kerbo::plattform
