// The window in front on the real desktop: followed as the window manager announces it, read only after an
// announcement while the key stream passes them on, the process and executable behind it (also one whose file was
// removed), and bringing a remembered window back, but never a closed one.
#include "plattform/x11/fenster.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/motor/system.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/gemeinsam/warten.hpp"
#include "tests/x11/desktop.hpp"

namespace kerbo::x11test {
namespace {

using plattform::x11::X11Fenster;

// Waits, within the bound, until the window in front is the given one.
bool vorn_ist(X11Fenster& fenster, unsigned long erwartet) {
    return test::warten_bis([&] { return fenster.vorn() == std::optional<plattform::Fensterkennung>(erwartet); },
                            grenze);
}

TEST(X11Fenster, TheWindowInFrontIsFollowedAndARememberedOneComesBackButNotAClosedOne) {
    X11Fenster fenster;
    app::Fenstercache cache;
    auto erstes = std::make_unique<Zielfenster>();
    ASSERT_TRUE(erstes->bereit());
    ASSERT_TRUE(vorn_ist(fenster, erstes->fenster()));
    const auto programm = app::vordergrund_programm(fenster, cache);
    ASSERT_TRUE(programm);
    EXPECT_EQ(programm->pid, static_cast<std::uint32_t>(erstes->pid()));
    EXPECT_EQ(programm->name, "zielfenster");
    const std::uint32_t erste_pid = programm->pid;

    Zielfenster zweites;
    ASSERT_TRUE(zweites.bereit());
    ASSERT_TRUE(vorn_ist(fenster, zweites.fenster()));
    EXPECT_EQ(app::vordergrund_pid(fenster, cache), static_cast<std::uint32_t>(zweites.pid()));

    // Whether the window manager did it within the bound depends on how busy it is; that it comes is what counts.
    app::fenster_nach_vorn(fenster, cache, erste_pid);
    EXPECT_TRUE(vorn_ist(fenster, erstes->fenster()));
    // The first window has the keyboard again: what is typed arrives there.
    const auto tipper = Tipper::verbinden();
    ASSERT_NE(tipper, nullptr);
    ASSERT_TRUE(tipper->tippen("da"));
    EXPECT_TRUE(erstes->warten_auf("da"));

    app::fenster_nach_vorn(fenster, cache, static_cast<std::uint32_t>(zweites.pid()));
    ASSERT_TRUE(vorn_ist(fenster, zweites.fenster()));
    const unsigned long geschlossen = erstes->fenster();
    erstes.reset();
    EXPECT_EQ(fenster.prozess(geschlossen), 0u);
    EXPECT_FALSE(app::fenster_nach_vorn(fenster, cache, erste_pid));
    EXPECT_TRUE(vorn_ist(fenster, zweites.fenster()));
    // A process never seen in front has no window to bring back.
    EXPECT_FALSE(app::fenster_nach_vorn(fenster, cache, 1));
}

// While the key stream passes the announcements on, a question reads nothing from the server until one came: the
// window in front is the one read last, even when the desktop has another one in front by now.
TEST(X11Fenster, WhileTheKeyStreamPassesAnnouncementsOnTheWindowInFrontIsReadOnlyAfterOne) {
    X11Fenster vom_server;
    const auto meldung = std::make_shared<plattform::x11::Vordergrundmeldung>();
    X11Fenster fenster("", meldung);
    Zielfenster erstes;
    ASSERT_TRUE(erstes.bereit());
    ASSERT_TRUE(vorn_ist(vom_server, erstes.fenster()));
    meldung->verfolgen(true);
    EXPECT_EQ(fenster.vorn(), std::optional<plattform::Fensterkennung>(erstes.fenster()));
    EXPECT_EQ(fenster.prozess(erstes.fenster()), static_cast<std::uint32_t>(erstes.pid()));

    Zielfenster zweites;
    ASSERT_TRUE(zweites.bereit());
    ASSERT_TRUE(vorn_ist(vom_server, zweites.fenster()));
    EXPECT_EQ(fenster.vorn(), std::optional<plattform::Fensterkennung>(erstes.fenster()));
    meldung->gemeldet();
    EXPECT_EQ(fenster.vorn(), std::optional<plattform::Fensterkennung>(zweites.fenster()));
    EXPECT_EQ(fenster.prozess(zweites.fenster()), static_cast<std::uint32_t>(zweites.pid()));

    // Once the stream no longer passes them on, each question asks the server again.
    meldung->verfolgen(false);
    Zielfenster drittes;
    ASSERT_TRUE(drittes.bereit());
    EXPECT_TRUE(vorn_ist(fenster, drittes.fenster()));
}

TEST(X11Fenster, TheExecutableOfAProcessKeepsItsNameAfterItsFileWasRemoved) {
    test::TempOrdner ordner;
    const std::filesystem::path kopie = ordner / "kopiertes ziel";
    std::filesystem::copy_file(KERBO_ZIELFENSTER, kopie);
    Zielfenster ziel(kopie.string());
    ASSERT_TRUE(ziel.bereit());
    std::filesystem::remove(kopie);
    X11Fenster fenster;
    app::Fenstercache cache;
    ASSERT_TRUE(vorn_ist(fenster, ziel.fenster()));
    const auto programm = app::vordergrund_programm(fenster, cache);
    ASSERT_TRUE(programm);
    EXPECT_EQ(programm->name, "kopiertes ziel");
    EXPECT_EQ(fenster.programmpfad(static_cast<std::uint32_t>(ziel.pid())), kopie.string());
    // A process that is gone has no executable to tell.
    EXPECT_EQ(fenster.programmpfad(0x7FFFFFF0u), std::nullopt);
}

}  // namespace
}  // namespace kerbo::x11test
