// The watcher on real folders: bursts come to rest in one reload, new folders are watched, restarts switch folders.
#include "app/speicher/waechter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "app/speicher/kern.hpp"
#include "app/speicher/symbole.hpp"
#include "kern/dateien.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {
namespace {

using namespace std::chrono_literals;

class BeobachterTest : public ::testing::Test {
  protected:
    Waechteraufgaben aufgaben(bool mit_abgleich = true) {
        Waechteraufgaben a;
        a.basisordner = [this] {
            std::lock_guard sperre(sperre_);
            return basis_;
        };
        a.neu_laden = [this] { ++neu_geladen_; };
        a.melden = [this] { ++gemeldet_; };
        if (mit_abgleich) a.abgleich_anstossen = [this] { ++angestossen_; };
        return a;
    }
    void basis_setzen(const std::filesystem::path& basis) {
        std::lock_guard sperre(sperre_);
        basis_ = basis;
    }
    // Waits (generously) for at least n reloads, then a while longer to see that no more follow.
    int neu_geladen_nach(int n) {
        for (auto ende = std::chrono::steady_clock::now() + 5s;
             neu_geladen_ < n && std::chrono::steady_clock::now() < ende;)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(700ms);
        return neu_geladen_;
    }
    static void schreiben(const std::filesystem::path& pfad, std::string_view text = "x") {
        ASSERT_TRUE(kern::datei_schreiben(pfad, text));
    }

    test::TempOrdner ordner_;
    std::mutex sperre_;
    std::filesystem::path basis_ = ordner_.pfad();
    std::atomic<int> neu_geladen_{0}, gemeldet_{0}, angestossen_{0};
};

TEST_F(BeobachterTest, ABurstGivesOneReloadAfterTheQuietPeriod) {
    std::filesystem::create_directory(ordner_ / "Gruppe");
    BeobachterPlatz platz(aufgaben());
    platz.beobachter_starten();
    ASSERT_TRUE(platz.beobachtet());

    const auto anfang = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) schreiben(ordner_ / "Gruppe" / ("b" + std::to_string(i) + ".md"));
    while (neu_geladen_ == 0 && std::chrono::steady_clock::now() - anfang < 5s) std::this_thread::sleep_for(5ms);
    EXPECT_GE(std::chrono::steady_clock::now() - anfang, 300ms);
    EXPECT_EQ(neu_geladen_nach(1), 1);
    EXPECT_EQ(gemeldet_, 1);
    EXPECT_EQ(angestossen_, 1);
}

TEST_F(BeobachterTest, EveryKindOfChangeIsSeen) {
    const std::filesystem::path gruppe = ordner_ / "Gruppe";
    std::filesystem::create_directory(gruppe);
    schreiben(gruppe / "a.md");
    BeobachterPlatz platz(aufgaben(false));
    platz.beobachter_starten();

    // An editor's save through a temporary file and a rename is one burst.
    schreiben(gruppe / "a.md.neu", "neu");
    std::filesystem::rename(gruppe / "a.md.neu", gruppe / "a.md");
    EXPECT_EQ(neu_geladen_nach(1), 1);

    std::filesystem::rename(gruppe / "a.md", gruppe / "b.md");
    EXPECT_EQ(neu_geladen_nach(2), 2);

    std::filesystem::remove(gruppe / "b.md");
    EXPECT_EQ(neu_geladen_nach(3), 3);

    // A new group folder with a file in it; later changes inside it are seen as well.
    std::filesystem::create_directory(ordner_ / "Neu");
    schreiben(ordner_ / "Neu" / "c.md");
    EXPECT_EQ(neu_geladen_nach(4), 4);
    schreiben(ordner_ / "Neu" / "c.md", "geändert");
    EXPECT_EQ(neu_geladen_nach(5), 5);

    std::filesystem::remove_all(ordner_ / "Neu");
    EXPECT_EQ(neu_geladen_nach(6), 6);
    EXPECT_EQ(gemeldet_, 6);  // reload and event happen without an account state
}

TEST_F(BeobachterTest, AFolderMovedInIsWatchedWithItsSubfolders) {
    test::TempOrdner draussen;
    std::filesystem::create_directories(draussen / "Gruppe" / "tief");
    BeobachterPlatz platz(aufgaben());
    platz.beobachter_starten();
    std::filesystem::rename(draussen / "Gruppe", ordner_ / "Gruppe");
    EXPECT_EQ(neu_geladen_nach(1), 1);
    schreiben(ordner_ / "Gruppe" / "tief" / "x.md");
    EXPECT_EQ(neu_geladen_nach(2), 2);
}

TEST_F(BeobachterTest, AFolderRenamedInsideIsWatchedUnderItsNewName) {
    std::filesystem::create_directories(ordner_ / "Alt");
    BeobachterPlatz platz(aufgaben());
    platz.beobachter_starten();
    std::filesystem::rename(ordner_ / "Alt", ordner_ / "Neu");
    EXPECT_EQ(neu_geladen_nach(1), 1);
    std::filesystem::create_directory(ordner_ / "Neu" / "tief");
    EXPECT_EQ(neu_geladen_nach(2), 2);
    schreiben(ordner_ / "Neu" / "tief" / "x.md");
    EXPECT_EQ(neu_geladen_nach(3), 3);
}

TEST_F(BeobachterTest, AMissingBaseFolderIsNotWatchedUntilTheNextStart) {
    basis_setzen(ordner_ / "fehlt");
    BeobachterPlatz platz(aufgaben());
    platz.beobachter_starten();
    EXPECT_FALSE(platz.beobachtet());
    std::filesystem::create_directory(ordner_ / "fehlt");
    schreiben(ordner_ / "fehlt" / "a.md");
    EXPECT_EQ(neu_geladen_nach(0), 0);

    platz.beobachter_starten();
    EXPECT_TRUE(platz.beobachtet());
    schreiben(ordner_ / "fehlt" / "b.md");
    EXPECT_EQ(neu_geladen_nach(1), 1);
}

TEST_F(BeobachterTest, ARestartSwitchesToTheNewBaseFolder) {
    std::filesystem::create_directories(ordner_ / "alt");
    std::filesystem::create_directories(ordner_ / "neu");
    basis_setzen(ordner_ / "alt");
    BeobachterPlatz platz(aufgaben());
    platz.beobachter_starten();
    basis_setzen(ordner_ / "neu");
    platz.beobachter_starten();

    schreiben(ordner_ / "alt" / "a.md");
    EXPECT_EQ(neu_geladen_nach(0), 0);
    schreiben(ordner_ / "neu" / "a.md");
    EXPECT_EQ(neu_geladen_nach(1), 1);
}

TEST(Beobachter, ReloadsTheStoreOnceAndItsOwnReadsStartNoLoop) {
    test::TempOrdner ordner;
    std::filesystem::create_directories(ordner / "basis" / "Gruppe");
    const std::string basis = (ordner / "basis").string();
    auto kern = Kern::kern_anlegen(ordner / "konfig", [basis](std::string_view name) -> std::optional<std::string> {
        if (name == "KERBO_BASIS") return basis;
        return std::nullopt;
    });
    std::atomic<int> gemeldet{0};
    BeobachterPlatz platz(waechteraufgaben(kern, [&] { ++gemeldet; }, {}));
    platz.beobachter_starten();

    ASSERT_TRUE(kern::datei_schreiben(ordner / "basis" / "Gruppe" / "neu.md", "---\nshortcut: ;neu\n---\nNeu"));
    for (auto ende = std::chrono::steady_clock::now() + 5s; gemeldet == 0 && std::chrono::steady_clock::now() < ende;) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(kern->baustein_nach_kuerzel(";neu")->inhalt, "Neu");
    // The reload only reads; reading must not look like a change.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(gemeldet, 1);

    // Switching the group rewrites its files: one more reload, no more.
    ASSERT_TRUE(gruppe_aktiv_setzen(ordner / "basis", "Gruppe", false));
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(gemeldet, 2);
    EXPECT_FALSE(kern->baustein_nach_kuerzel(";neu"));
}

TEST(Ordnerbeobachter, AfterLostNotificationsFoldersCreatedMeanwhileAreWatched) {
    std::size_t grenze = 16384;
    if (std::ifstream quelle("/proc/sys/fs/inotify/max_queued_events"); quelle) quelle >> grenze;
    if (grenze > 200000) GTEST_SKIP() << "the kernel's queue is too long to fill here";

    test::TempOrdner ordner;
    std::filesystem::create_directory(ordner / "viele");
    std::mutex sperre;
    std::condition_variable bedingung;
    bool frei = false;
    std::atomic<int> meldungen{0};
    auto beobachter = plattform::ordner_beobachten(ordner.pfad(), [&] {
        std::unique_lock warten(sperre);
        bedingung.wait(warten, [&] { return frei; });
        ++meldungen;
    });
    ASSERT_TRUE(beobachter);
    const auto freigeben = [&] {
        {
            std::lock_guard gesperrt(sperre);
            frei = true;
        }
        bedingung.notify_all();
    };
    struct Freigabe {
        std::function<void()> aufruf;
        ~Freigabe() { aufruf(); }
    } freigabe{freigeben};

    // The first notification holds the watcher's thread while the kernel's queue overflows behind it; the new
    // folder's own notification is among those lost.
    for (std::size_t i = 0; i < grenze / 2 + 2000; ++i) {
        ASSERT_TRUE(kern::datei_schreiben(ordner / "viele" / std::to_string(i), ""));
    }
    std::filesystem::create_directories(ordner / "Neu" / "tief");
    freigeben();
    int vorher = -1;
    while (vorher != meldungen) {
        vorher = meldungen;
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_TRUE(kern::datei_schreiben(ordner / "Neu" / "tief" / "x.md", "x"));
    for (auto ende = std::chrono::steady_clock::now() + 5s;
         meldungen == vorher && std::chrono::steady_clock::now() < ende;) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_GT(meldungen, vorher);
}

TEST(Ordnerwaechter, AStreamWithoutPausesPostponesTheReload) {
    Aenderungskanal kanal;
    std::atomic<int> neu_geladen{0};
    std::chrono::steady_clock::time_point geladen_um;
    Waechteraufgaben aufgaben{
        .basisordner = [] { return std::filesystem::path(); },
        .neu_laden =
            [&] {
                geladen_um = std::chrono::steady_clock::now();
                ++neu_geladen;
            },
        .melden = [] {},
        .abgleich_anstossen = {},
    };
    std::jthread verbraucher([&] { ordner_waechter(kanal, aufgaben, 100ms); });

    std::chrono::steady_clock::time_point letztes;
    for (int i = 0; i < 10; ++i) {
        kanal.senden();
        letztes = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(40ms);
        EXPECT_EQ(neu_geladen, 0);
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(neu_geladen, 1);
    EXPECT_GE(geladen_um - letztes, 100ms);

    // Closing while a pass waits still reloads once, then the consumer ends.
    kanal.senden();
    kanal.schliessen();
    verbraucher.join();
    EXPECT_EQ(neu_geladen, 2);
}

}  // namespace
}  // namespace kerbo::app
