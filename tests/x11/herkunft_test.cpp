// Pairing stream events with device events, and the ledger of sent keys.
#include "plattform/x11/herkunft.hpp"

#include <gtest/gtest.h>

namespace kerbo::plattform::x11 {
namespace {

using namespace std::chrono_literals;

TEST(X11Herkunft, StreamEventsFindTheirDeviceEvent) {
    Rohabgleich abgleich;
    // Shift down on device 7, a release from device 5 the server dropped, then a and its release.
    abgleich.hinzufuegen({50, false, 7, 100});
    abgleich.hinzufuegen({50, true, 5, 101});
    abgleich.hinzufuegen({38, false, 7, 102});
    abgleich.hinzufuegen({38, true, 7, 102});
    EXPECT_EQ(abgleich.quelle(50, false, 100), 7);
    // The dropped release is passed over.
    EXPECT_EQ(abgleich.quelle(38, false, 102), 7);
    EXPECT_EQ(abgleich.wartend(), 1u);
    // A repeat has no device event; the device event of a later release stays for it.
    EXPECT_EQ(abgleich.quelle(38, false, 102), std::nullopt);
    EXPECT_EQ(abgleich.quelle(38, true, 102), 7);
    EXPECT_EQ(abgleich.wartend(), 0u);
}

TEST(X11Herkunft, RepeatsDoNotTakeTheDeviceEventOfALaterPress) {
    Rohabgleich abgleich;
    abgleich.hinzufuegen({38, true, 7, 500});
    abgleich.hinzufuegen({38, false, 5, 500});
    // The repeat at 480 finds nothing and drops nothing that is still to come.
    EXPECT_EQ(abgleich.quelle(38, false, 480), std::nullopt);
    EXPECT_EQ(abgleich.wartend(), 2u);
    EXPECT_EQ(abgleich.quelle(38, true, 500), 7);
    EXPECT_EQ(abgleich.quelle(38, false, 500), 5);
}

TEST(X11Herkunft, DeviceEventsWithoutStreamEventGoOnceTheStreamPassedThem) {
    Rohabgleich abgleich;
    abgleich.hinzufuegen({50, true, 7, 0xFFFFFFF0u});
    // Times wrap around.
    EXPECT_EQ(abgleich.quelle(38, false, 0x10), std::nullopt);
    EXPECT_EQ(abgleich.wartend(), 0u);
}

TEST(X11Herkunft, LedgerMatchesOnlyItsOldestEntry) {
    Sendebuch buch;
    const auto t = std::chrono::steady_clock::time_point{} + 10s;
    buch.eintragen(22, false, t);
    buch.eintragen(22, true, t);
    // Another program's key in between is not ours and leaves the ledger as it is.
    EXPECT_FALSE(buch.abhaken(38, false, t + 1ms));
    EXPECT_FALSE(buch.abhaken(22, true, t + 1ms));
    EXPECT_TRUE(buch.abhaken(22, false, t + 1ms));
    EXPECT_TRUE(buch.abhaken(22, true, t + 2ms));
    EXPECT_FALSE(buch.abhaken(22, true, t + 3ms));
}

TEST(X11Herkunft, LedgerEntriesOlderThanASecondGo) {
    Sendebuch buch;
    const auto t = std::chrono::steady_clock::time_point{} + 10s;
    buch.eintragen(55, false, t);
    buch.eintragen(55, true, t + 600ms);
    EXPECT_TRUE(buch.abhaken(55, true, t + 1100ms));
    buch.eintragen(22, false, t + 2s);
    EXPECT_TRUE(buch.abhaken(22, false, t + 3s));
}

}  // namespace
}  // namespace kerbo::plattform::x11
