// The watcher's consumer: its quiet period on a clock the test moves, and on real folders that bursts come to rest
// in one reload, new folders are watched and restarts switch folders.
#include "app/speicher/waechter.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "app/speicher/kern.hpp"
#include "app/speicher/protokoll.hpp"
#include "app/speicher/symbole.hpp"
#include "kern/dateien.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Signals at fixed instants of a clock that moves only when the consumer waits: the consumer's waits jump to the
// next signal or to the end of the wait, whichever comes first. Signals at one instant arrive as one.
class Zeitleiste final : public Signalquelle {
  public:
    Zeitleiste(std::vector<milliseconds> signale, std::optional<milliseconds> schluss)
        : signale_(std::move(signale)), schluss_(schluss) {}

    Ergebnis warten() override { return warten_bis(std::nullopt); }
    Ergebnis warten_hoechstens(std::chrono::steady_clock::duration dauer) override {
        return warten_bis(jetzt_ + std::chrono::duration_cast<milliseconds>(dauer));
    }
    milliseconds jetzt() const { return jetzt_; }

  private:
    Ergebnis warten_bis(std::optional<milliseconds> bis) {
        if (naechstes_ < signale_.size() && (!bis || signale_[naechstes_] <= *bis)) {
            jetzt_ = std::max(jetzt_, signale_[naechstes_]);
            while (naechstes_ < signale_.size() && signale_[naechstes_] <= jetzt_) ++naechstes_;
            return Ergebnis::signal;
        }
        if (schluss_ && (!bis || *schluss_ <= *bis)) {
            jetzt_ = std::max(jetzt_, *schluss_);
            return Ergebnis::geschlossen;
        }
        // A wait without a limit on a timeline that never closes would never end.
        if (!bis) return Ergebnis::geschlossen;
        jetzt_ = *bis;
        return Ergebnis::zeit_um;
    }

    std::vector<milliseconds> signale_;
    std::optional<milliseconds> schluss_;
    std::size_t naechstes_ = 0;
    milliseconds jetzt_{0};
};

std::vector<milliseconds> alle(milliseconds von, milliseconds bis, milliseconds schritt) {
    std::vector<milliseconds> zeiten;
    for (milliseconds t = von; t <= bis; t += schritt) zeiten.push_back(t);
    return zeiten;
}

TEST(Ordnerwaechter, ReloadsOnceTheChangesComeToRest) {
    struct Fall {
        std::string_view name;
        std::vector<milliseconds> signale;
        std::optional<milliseconds> schluss;
        std::vector<milliseconds> neu_geladen;
    };
    const Fall faelle[] = {
        {"one change", {1000ms}, std::nullopt, {1300ms}},
        {"50 changes within 100 ms", alle(0ms, 98ms, 2ms), std::nullopt, {398ms}},
        {"a change every 200 ms for 2 s", alle(0ms, 2000ms, 200ms), std::nullopt, {2300ms}},
        {"two bursts further apart than the quiet period",
         {0ms, 10ms, 20ms, 500ms, 510ms},
         std::nullopt,
         {320ms, 810ms}},
        {"a change right after a reload starts a new pass", {0ms, 301ms}, std::nullopt, {300ms, 601ms}},
        {"closing while a pass waits still reloads once", {0ms}, 100ms, {100ms}},
        {"closing with no change does not reload", {}, 0ms, {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Zeitleiste zeitleiste(fall.signale, fall.schluss);
        std::vector<milliseconds> neu_geladen;
        int gemeldet = 0;
        int angestossen = 0;
        const Waechteraufgaben aufgaben{
            .basisordner = [] { return std::filesystem::path(); },
            .neu_laden = [&] { neu_geladen.push_back(zeitleiste.jetzt()); },
            .melden = [&] { ++gemeldet; },
            .abgleich_anstossen = [&] { ++angestossen; },
        };
        ordner_waechter(zeitleiste, aufgaben, 300ms);
        EXPECT_EQ(neu_geladen, fall.neu_geladen);
        EXPECT_EQ(gemeldet, static_cast<int>(fall.neu_geladen.size()));
        EXPECT_EQ(angestossen, static_cast<int>(fall.neu_geladen.size()));
    }
}

TEST(Aenderungskanal, SignalsSentMeanwhileAreTakenAsOne) {
    Aenderungskanal kanal;
    for (int i = 0; i < 3; ++i) kanal.senden();
    EXPECT_EQ(kanal.warten(), Signalquelle::Ergebnis::signal);
    EXPECT_EQ(kanal.warten_hoechstens(0ms), Signalquelle::Ergebnis::zeit_um);
    // A signal sent before closing is still handed out; after it the channel says it is closed.
    kanal.senden();
    kanal.schliessen();
    kanal.senden();
    EXPECT_EQ(kanal.warten_hoechstens(0ms), Signalquelle::Ergebnis::signal);
    EXPECT_EQ(kanal.warten(), Signalquelle::Ergebnis::geschlossen);
}

// Counts reloads on real folders. The quiet period is short, so a machine that stalls a burst for longer may split
// it into two reloads; how many reloads a burst gives is tested on the moved clock above. Every wait here is for an
// observed reload, or for a few quiet periods without one.
class BeobachterTest : public ::testing::Test {
  protected:
    static constexpr milliseconds ruhe{50};
    static constexpr milliseconds still{3 * ruhe};

    Waechteraufgaben aufgaben(bool mit_abgleich = true) {
        Waechteraufgaben a;
        a.basisordner = [this] {
            std::lock_guard sperre(sperre_);
            return basis_;
        };
        a.neu_laden = [this] {
            {
                std::lock_guard sperre(sperre_);
                ++neu_geladen_;
                geladen_um_ = std::chrono::steady_clock::now();
            }
            bedingung_.notify_all();
        };
        a.melden = [this] {
            std::lock_guard sperre(sperre_);
            ++gemeldet_;
        };
        if (mit_abgleich) {
            a.abgleich_anstossen = [this] {
                std::lock_guard sperre(sperre_);
                ++angestossen_;
            };
        }
        return a;
    }
    void basis_setzen(const std::filesystem::path& basis) {
        std::lock_guard sperre(sperre_);
        basis_ = basis;
    }
    // Waits (at most 5 s) until there were more than `vorher` reloads, then (again at most 5 s) until none follows
    // for a while; the number of reloads then. A change that makes the reload reload again never comes to rest.
    int neu_geladen_nach(int vorher) {
        std::unique_lock sperre(sperre_);
        bedingung_.wait_for(sperre, 5s, [&] { return neu_geladen_ > vorher; });
        const auto ende = std::chrono::steady_clock::now() + 5s;
        for (int gesehen = neu_geladen_; std::chrono::steady_clock::now() < ende &&
                                         bedingung_.wait_for(sperre, still, [&] { return neu_geladen_ != gesehen; });
             gesehen = neu_geladen_) {
        }
        return neu_geladen_;
    }
    // The number of reloads after a while without a change.
    int neu_geladen_in_ruhe() {
        std::unique_lock sperre(sperre_);
        const int vorher = neu_geladen_;
        bedingung_.wait_for(sperre, still, [&] { return neu_geladen_ != vorher; });
        return neu_geladen_;
    }
    int gemeldet() {
        std::lock_guard sperre(sperre_);
        return gemeldet_;
    }
    int angestossen() {
        std::lock_guard sperre(sperre_);
        return angestossen_;
    }
    static void schreiben(const std::filesystem::path& pfad, std::string_view text = "x") {
        ASSERT_TRUE(kern::datei_schreiben(pfad, text));
    }

    test::TempOrdner ordner_;
    std::mutex sperre_;
    std::condition_variable bedingung_;
    std::filesystem::path basis_ = ordner_.pfad();
    int neu_geladen_ = 0;
    int gemeldet_ = 0;
    int angestossen_ = 0;
    std::chrono::steady_clock::time_point geladen_um_;
};

TEST_F(BeobachterTest, ABurstComesToRestBeforeTheReload) {
    std::filesystem::create_directory(ordner_ / "Gruppe");
    BeobachterPlatz platz(aufgaben(), ruhe);
    platz.beobachter_starten();
    ASSERT_TRUE(platz.beobachtet());

    for (int i = 0; i < 100; ++i) schreiben(ordner_ / "Gruppe" / ("b" + std::to_string(i) + ".md"));
    const auto zuletzt = std::chrono::steady_clock::now();
    const int neu_geladen = neu_geladen_nach(0);
    EXPECT_GE(neu_geladen, 1);
    EXPECT_LT(neu_geladen, 5);  // one, or a few when the machine stalls the burst
    {
        std::lock_guard sperre(sperre_);
        EXPECT_GE(geladen_um_ - zuletzt, ruhe);
    }
    EXPECT_EQ(gemeldet(), neu_geladen);
    EXPECT_EQ(angestossen(), neu_geladen);
}

TEST_F(BeobachterTest, EveryKindOfChangeIsSeen) {
    const std::filesystem::path gruppe = ordner_ / "Gruppe";
    std::filesystem::create_directory(gruppe);
    schreiben(gruppe / "a.md");
    BeobachterPlatz platz(aufgaben(false), ruhe);
    platz.beobachter_starten();

    struct Schritt {
        std::string_view name;
        std::function<void()> aendern;
    };
    const Schritt schritte[] = {
        // An editor's save through a temporary file and a rename.
        {"saved through a rename",
         [&] {
             schreiben(gruppe / "a.md.neu", "neu");
             std::filesystem::rename(gruppe / "a.md.neu", gruppe / "a.md");
         }},
        {"renamed", [&] { std::filesystem::rename(gruppe / "a.md", gruppe / "b.md"); }},
        {"removed", [&] { std::filesystem::remove(gruppe / "b.md"); }},
        // A new group folder with a file in it; later changes inside it are seen as well.
        {"a new folder with a file",
         [&] {
             std::filesystem::create_directory(ordner_ / "Neu");
             schreiben(ordner_ / "Neu" / "c.md");
         }},
        {"a file in the new folder changed", [&] { schreiben(ordner_ / "Neu" / "c.md", "geändert"); }},
        {"the new folder removed", [&] { std::filesystem::remove_all(ordner_ / "Neu"); }},
    };
    int neu_geladen = 0;
    for (const Schritt& schritt : schritte) {
        SCOPED_TRACE(schritt.name);
        schritt.aendern();
        const int danach = neu_geladen_nach(neu_geladen);
        EXPECT_GT(danach, neu_geladen);
        neu_geladen = danach;
    }
    EXPECT_EQ(neu_geladen_in_ruhe(), neu_geladen);
    EXPECT_EQ(gemeldet(), neu_geladen);  // reload and event happen without an account state
}

TEST_F(BeobachterTest, AGroupFolderMovedInIsWatched) {
    test::TempOrdner draussen;
    std::filesystem::create_directories(draussen / "Gruppe");
    BeobachterPlatz platz(aufgaben(), ruhe);
    platz.beobachter_starten();
    std::filesystem::rename(draussen / "Gruppe", ordner_ / "Gruppe");
    const int verschoben = neu_geladen_nach(0);
    EXPECT_GE(verschoben, 1);
    schreiben(ordner_ / "Gruppe" / "x.md");
    EXPECT_GT(neu_geladen_nach(verschoben), verschoben);
}

TEST_F(BeobachterTest, AGroupFolderRenamedInsideIsWatchedUnderItsNewName) {
    std::filesystem::create_directories(ordner_ / "Alt");
    BeobachterPlatz platz(aufgaben(), ruhe);
    platz.beobachter_starten();
    std::filesystem::rename(ordner_ / "Alt", ordner_ / "Neu");
    const int umbenannt = neu_geladen_nach(0);
    EXPECT_GE(umbenannt, 1);
    schreiben(ordner_ / "Neu" / "x.md");
    EXPECT_GT(neu_geladen_nach(umbenannt), umbenannt);
}

TEST_F(BeobachterTest, AMissingBaseFolderIsNotWatchedUntilTheNextStart) {
    basis_setzen(ordner_ / "fehlt");
    BeobachterPlatz platz(aufgaben(), ruhe);
    platz.beobachter_starten();
    EXPECT_FALSE(platz.beobachtet());
    std::filesystem::create_directory(ordner_ / "fehlt");
    schreiben(ordner_ / "fehlt" / "a.md");
    EXPECT_EQ(neu_geladen_in_ruhe(), 0);

    platz.beobachter_starten();
    EXPECT_TRUE(platz.beobachtet());
    schreiben(ordner_ / "fehlt" / "b.md");
    EXPECT_GE(neu_geladen_nach(0), 1);
}

TEST_F(BeobachterTest, AFolderThatCannotBeWatchedIsLoggedWithTheReason) {
    test::TempOrdner lokal;
    ::setenv("LOCALAPPDATA", lokal.pfad().c_str(), 1);
    protokoll_schalten(true);
    basis_setzen(ordner_ / "fehlt");
    BeobachterPlatz platz(aufgaben(), ruhe);
    platz.beobachter_starten();
    protokoll_schalten(false);
    ::unsetenv("LOCALAPPDATA");
    EXPECT_FALSE(platz.beobachtet());
    const std::string log = test::datei_inhalt(lokal / "kerbo" / "logs" / "kerbo.log");
    EXPECT_NE(log.find(" hinweis beobachter basis=\"" + (ordner_ / "fehlt").string() +
                       "\" fehler=\"No such file or directory (os error 2)\"\n"),
              std::string::npos)
        << log;
}

TEST_F(BeobachterTest, ARestartSwitchesToTheNewBaseFolder) {
    std::filesystem::create_directories(ordner_ / "alt");
    std::filesystem::create_directories(ordner_ / "neu");
    basis_setzen(ordner_ / "alt");
    BeobachterPlatz platz(aufgaben(), ruhe);
    platz.beobachter_starten();
    basis_setzen(ordner_ / "neu");
    platz.beobachter_starten();

    schreiben(ordner_ / "alt" / "a.md");
    EXPECT_EQ(neu_geladen_in_ruhe(), 0);
    schreiben(ordner_ / "neu" / "a.md");
    EXPECT_GE(neu_geladen_nach(0), 1);
}

TEST(Beobachter, ReloadsTheStoreOnceAndItsOwnReadsStartNoLoop) {
    test::TempOrdner ordner;
    std::filesystem::create_directories(ordner / "basis" / "Gruppe");
    const std::string basis = (ordner / "basis").string();
    auto kern = Kern::kern_anlegen(ordner / "konfig", [basis](std::string_view name) -> std::optional<std::string> {
        if (name == "KERBO_BASIS") return basis;
        return std::nullopt;
    });
    std::mutex sperre;
    std::condition_variable bedingung;
    int gemeldet = 0;
    BeobachterPlatz platz(waechteraufgaben(kern,
                                           [&] {
                                               {
                                                   std::lock_guard gesperrt(sperre);
                                                   ++gemeldet;
                                               }
                                               bedingung.notify_all();
                                           },
                                           {}),
                          50ms);
    platz.beobachter_starten();
    // The events after the n-th once none has come for a while (at most 5 s each).
    const auto gemeldet_nach = [&](int n) {
        std::unique_lock warten(sperre);
        bedingung.wait_for(warten, 5s, [&] { return gemeldet > n; });
        const auto ende = std::chrono::steady_clock::now() + 5s;
        for (int gesehen = gemeldet; std::chrono::steady_clock::now() < ende &&
                                     bedingung.wait_for(warten, 150ms, [&] { return gemeldet != gesehen; });
             gesehen = gemeldet) {
        }
        return gemeldet;
    };
    // The events after a while without a change.
    const auto gemeldet_in_ruhe = [&] {
        std::unique_lock warten(sperre);
        const int vorher = gemeldet;
        bedingung.wait_for(warten, 150ms, [&] { return gemeldet != vorher; });
        return gemeldet;
    };

    ASSERT_TRUE(kern::datei_schreiben(ordner / "basis" / "Gruppe" / "neu.md", "---\nshortcut: ;neu\n---\nNeu"));
    const int geschrieben = gemeldet_nach(0);
    EXPECT_GE(geschrieben, 1);
    EXPECT_EQ(kern->baustein_nach_kuerzel(";neu")->inhalt, "Neu");
    // The reload only reads; reading must not look like a change, or reloads would never come to rest.
    EXPECT_EQ(gemeldet_in_ruhe(), geschrieben);

    // Switching the group rewrites its files: another reload, and again rest.
    ASSERT_TRUE(gruppe_aktiv_setzen(ordner / "basis", "Gruppe", false));
    const int geschaltet = gemeldet_nach(geschrieben);
    EXPECT_GT(geschaltet, geschrieben);
    EXPECT_EQ(gemeldet_in_ruhe(), geschaltet);
    EXPECT_FALSE(kern->baustein_nach_kuerzel(";neu"));
}

}  // namespace
}  // namespace kerbo::app
