// The store on real folders: the effective base folder, loading and lookups, settings, the automatic rewrite,
// consistent snapshots under concurrent reloads, and the recycle bin.
#include "app/speicher/kern.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include "app/speicher/protokoll.hpp"
#include "kern/datum.hpp"
#include "kern/sprache.hpp"
#include "kern/umschreiben.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {
namespace {

class KernTest : public ::testing::Test {
  protected:
    void SetUp() override {
        umgebung_["USERPROFILE"] = (ordner_ / "heim").string();
        umgebung_["LANG"] = "de_CH.UTF-8";
        ::setenv("LOCALAPPDATA", (ordner_ / "lokal").c_str(), 1);
    }
    void TearDown() override {
        protokoll_schalten(false);
        kern::sprache_setzen("en");
        ::unsetenv("LOCALAPPDATA");
    }
    std::shared_ptr<Kern> anlegen() {
        return Kern::kern_anlegen(
            ordner_ / "konfig",
            [this](std::string_view name) -> std::optional<std::string> {
                const auto wert = umgebung_.find(std::string(name));
                if (wert == umgebung_.end()) return std::nullopt;
                return wert->second;
            },
            [this] { return zeit_; });
    }
    // The name a backup made at the test's clock gets.
    std::string sicherung() const {
        return (ordner_ / "konfig" / "backups" / ("kerbo-" + kern::sicherungsstempel(kern::lokale_zeit(zeit_))))
            .string();
    }
    std::filesystem::path basis() const { return ordner_ / "heim" / "kerbo"; }
    void baustein(const std::string& relativ, const std::string& kopf, const std::string& text = "x") {
        ordner_.datei(basis() / relativ, "---\n" + kopf + "---\n" + text);
    }
    std::string logtext() const { return test::datei_inhalt(ordner_ / "lokal" / "kerbo" / "logs" / "kerbo.log"); }

    test::TempOrdner ordner_;
    std::map<std::string, std::string> umgebung_;
    // Tuesday 5 March 2024 around noon; the automatic rewrite names its backups after it.
    std::chrono::system_clock::time_point zeit_ =
        std::chrono::sys_days{std::chrono::March / 5 / 2024} + std::chrono::hours{12};
};

TEST_F(KernTest, TheEffectiveBaseFolder) {
    auto kern = anlegen();
    EXPECT_EQ(kern->basisordner_wirksam(), basis());
    EXPECT_FALSE(kern->basis_aus_umgebung());

    Einstellungen werte = kern->einstellungen();
    werte.basisordner = ordner_ / "gewaehlt";
    ASSERT_TRUE(kern->einstellungen_anwenden(werte));
    EXPECT_EQ(kern->basisordner_wirksam(), ordner_ / "gewaehlt");

    umgebung_["KERBO_BASIS"] = (ordner_ / "umgebung").string();
    EXPECT_EQ(kern->basisordner_wirksam(), ordner_ / "umgebung");
    EXPECT_TRUE(kern->basis_aus_umgebung());

    // An empty or non-UTF-8 variable counts as unset, and so does an empty setting.
    for (const char* wert : {"", "/b\xFF"}) {
        umgebung_["KERBO_BASIS"] = wert;
        EXPECT_FALSE(kern->basis_aus_umgebung());
        EXPECT_EQ(kern->basisordner_wirksam(), ordner_ / "gewaehlt");
    }
    werte.basisordner = "";
    ASSERT_TRUE(kern->einstellungen_anwenden(werte));
    EXPECT_EQ(kern->basisordner_wirksam(), basis());
}

TEST_F(KernTest, AMissingBaseFolderIsNeitherRewrittenNorCreated) {
    ordner_.datei("konfig/einstellungen.json", R"({"log": true})");
    auto kern = anlegen();
    ASSERT_TRUE(protokoll_an());
    EXPECT_FALSE(std::filesystem::exists(ordner_ / "lokal" / "kerbo" / "logs" / "kerbo.log"));
    const auto bestand = kern->bestand();
    ASSERT_TRUE(bestand->inhalt.fehler.has_value());
    EXPECT_EQ(*bestand->inhalt.fehler, "Basisordner fehlt: " + basis().string());  // LANG chose German
    EXPECT_TRUE(bestand->inhalt.bausteine.empty());
    EXPECT_FALSE(kern->umschreibung_bericht().has_value());
    EXPECT_FALSE(std::filesystem::exists(basis()));
    EXPECT_FALSE(std::filesystem::exists(ordner_ / "konfig" / "backups"));
}

TEST_F(KernTest, SnapshotAndLookupsFollowLoadOrderAndSkipInactiveSnippets) {
    baustein("A/1.md", "title: Euro klein\nshortcut: \";eur\"\n");
    baustein("A/2.md", "title: Euro gross\nshortcut: \";EUR\"\n");
    baustein("A/3.md", "title: Inaktiv\nshortcut: \";inaktiv\"\nactive: false\n");
    baustein("A/4.md", "title: Ohne\n");
    baustein("B/1.md", "title: Euro doppelt\nshortcut: \";eur\"\n");
    baustein("B/2.md", "title: Leerzeichen\nshortcut: \" ;x\"\n");
    auto kern = anlegen();

    const auto ausloeser = kern->ausloeser_schnappschuss();
    std::vector<std::string> ids;
    for (const auto* b : ausloeser.bausteine()) ids.push_back(b->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"A/1.md", "A/2.md", "B/1.md", "B/2.md"}));

    EXPECT_EQ(kern->baustein_nach_kuerzel(";eur")->id, "A/1.md");
    EXPECT_FALSE(kern->baustein_nach_kuerzel(";inaktiv"));
    EXPECT_FALSE(kern->baustein_nach_kuerzel(";x"));
    EXPECT_FALSE(kern->baustein_nach_kuerzel(";Eur"));
    EXPECT_EQ(kern->eingebettete_titel({"a", ";EUR", ";inaktiv"}),
              (std::vector<std::string>{"a", "Euro gross", ";inaktiv"}));
    ASSERT_EQ(kern->bestand()->konflikte.size(), 1u);

    // The snapshot's search index ranks over the same snippets, in the same positions.
    const auto bestand = kern->bestand();
    std::vector<std::string> treffer;
    for (const std::size_t i : bestand->suchindex.suchen("euro")) treffer.push_back(bestand->inhalt.bausteine[i].id);
    EXPECT_EQ(treffer.size(), 3u);
    EXPECT_EQ(std::set<std::string>(treffer.begin(), treffer.end()),
              (std::set<std::string>{"A/1.md", "A/2.md", "B/1.md"}));
}

TEST_F(KernTest, ApplyingSettingsThatCannotBeSavedChangesNothing) {
    auto kern = anlegen();
    EXPECT_EQ(kern::aktuelle_sprache(), "de");
    const Einstellungen vorher = kern->einstellungen();

    ordner_.datei("konfig-datei", "x");
    auto kaputt = Kern::kern_anlegen(ordner_ / "konfig-datei" / "unter",
                                     [](std::string_view) -> std::optional<std::string> { return std::nullopt; });
    kern::sprache_setzen("de");
    Einstellungen neu = kaputt->einstellungen();
    neu.protokoll = true;
    neu.sprache = "fr";
    const auto ergebnis = kaputt->einstellungen_anwenden(neu);
    ASSERT_FALSE(ergebnis);
    EXPECT_NE(ergebnis.error().find("(os error 20)"), std::string::npos);
    EXPECT_FALSE(protokoll_an());
    EXPECT_EQ(kern::aktuelle_sprache(), "de");
    EXPECT_EQ(kaputt->einstellungen().sprache, "system");

    neu = vorher;
    neu.protokoll = true;
    neu.sprache = "it";
    neu.warten_ms = 9999;
    ASSERT_TRUE(kern->einstellungen_anwenden(neu));
    EXPECT_TRUE(protokoll_an());
    EXPECT_EQ(kern::aktuelle_sprache(), "it");
    EXPECT_EQ(kern->einstellungen().warten_ms, 2000u);
    EXPECT_EQ(einstellungen_laden(ordner_ / "konfig"), kern->einstellungen());
}

// Two settings applied at the same moment: whichever wins, the file and the store hold the same one.
TEST_F(KernTest, SettingsAppliedConcurrentlyEndTheSameInFileAndStore) {
    auto kern = anlegen();
    Einstellungen a = kern->einstellungen();
    a.warten_ms = 100;
    Einstellungen b = a;
    b.warten_ms = 900;
    for (int runde = 0; runde < 50; ++runde) {
        std::barrier start(2);
        {
            std::jthread eins([&] {
                start.arrive_and_wait();
                EXPECT_TRUE(kern->einstellungen_anwenden(a));
            });
            std::jthread zwei([&] {
                start.arrive_and_wait();
                EXPECT_TRUE(kern->einstellungen_anwenden(b));
            });
        }
        ASSERT_EQ(einstellungen_laden(ordner_ / "konfig"), kern->einstellungen()) << "round " << runde;
    }
}

TEST_F(KernTest, TheAutomaticRewriteKeepsItsReportUntilAcknowledged) {
    ordner_.datei("konfig/einstellungen.json", R"({"log": true})");
    ordner_.datei(basis() / "Briefe" / "gruss.md", "---\ntitel: Gruss\nkuerzel: gg\n---\nHallo");
    auto kern = anlegen();
    const auto bericht = kern->umschreibung_bericht();
    ASSERT_TRUE(bericht.has_value());
    EXPECT_EQ(bericht->sicherung, sicherung());
    EXPECT_FALSE(bericht->fehler.has_value());
    EXPECT_EQ(kern->baustein_nach_kuerzel("gg")->titel, "Gruss");
    const std::string log = logtext();
    EXPECT_NE(log.find(" hinweis umschreibung sicherung=Some(\"" + sicherung() + "\") umgeschrieben=1 fehler=None\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" hinweis umschreibung datei=\"Briefe/gruss.md\" status=umgeschrieben felder="),
              std::string::npos)
        << log;

    // Nothing left to change: the earlier report stays until a page acknowledges it.
    kern->basis_umschreiben();
    EXPECT_EQ(kern->umschreibung_bericht(), bericht);

    // Another old file a second later: a second backup, and its report replaces the first.
    ordner_.datei(basis() / "Briefe" / "dank.md", "---\ntitel: Dank\n---\nDanke");
    zeit_ += std::chrono::seconds{1};
    kern->basis_umschreiben();
    const auto zweiter = kern->umschreibung_bericht();
    ASSERT_TRUE(zweiter.has_value());
    EXPECT_EQ(zweiter->sicherung, sicherung());
    EXPECT_NE(zweiter->sicherung, bericht->sicherung);
    EXPECT_FALSE(zweiter->fehler.has_value());

    // Another within the same second: that backup's name is taken, and the error is the report now.
    ordner_.datei(basis() / "Briefe" / "frage.md", "---\ntitel: Frage\n---\n?");
    kern->basis_umschreiben();
    const auto dritter = kern->umschreibung_bericht();
    ASSERT_TRUE(dritter.has_value());
    EXPECT_FALSE(dritter->sicherung.has_value());
    EXPECT_EQ(dritter->fehler, "Sicherung besteht schon: " + sicherung());
    EXPECT_EQ(test::datei_inhalt(basis() / "Briefe" / "frage.md"), "---\ntitel: Frage\n---\n?");

    kern->umschreibung_quittieren();
    EXPECT_FALSE(kern->umschreibung_bericht().has_value());
}

TEST_F(KernTest, SnippetsAndConflictsAlwaysBelongTogether) {
    // Two trees with different conflicts take turns as the base folder while reloads run and readers check that
    // every snapshot's conflicts are those of its own snippets.
    for (const char* ordner : {"eins", "zwei"}) {
        for (int i = 0; i < 50; ++i) {
            const std::string kuerzel = std::string(ordner) + std::to_string(i % (ordner[0] == 'e' ? 25 : 10));
            ordner_.datei(ordner_ / ordner / "G" / (std::to_string(i) + ".md"),
                          "---\nshortcut: " + kuerzel + "\n---\nx");
        }
    }
    umgebung_["KERBO_BASIS"] = (ordner_ / "aktiv").string();
    std::filesystem::rename(ordner_ / "eins", ordner_ / "aktiv");
    auto kern = anlegen();
    std::atomic<bool> fertig{false};
    std::jthread leser([&] {
        while (!fertig) {
            const auto bestand = kern->bestand();
            EXPECT_EQ(bestand->konflikte, kern::konflikte_finden(bestand->inhalt.bausteine));
        }
    });
    std::vector<std::jthread> lader;
    for (int t = 0; t < 4; ++t) {
        lader.emplace_back([&] {
            for (int i = 0; i < 20; ++i) kern->neu_laden();
        });
    }
    for (int i = 0; i < 20; ++i) {
        const char* frei = i % 2 ? "eins" : "zwei";
        const char* belegt = i % 2 ? "zwei" : "eins";
        std::filesystem::rename(ordner_ / "aktiv", ordner_ / belegt);
        std::filesystem::rename(ordner_ / frei, ordner_ / "aktiv");
    }
    lader.clear();
    fertig = true;
    leser.join();

    // After the last reload the snapshot is the folder as it is now.
    kern->neu_laden();
    EXPECT_EQ(kern->bestand()->inhalt.bausteine.size(), 50u);
    EXPECT_EQ(kern->bestand()->konflikte.size(), kern::konflikte_finden(kern->bestand()->inhalt.bausteine).size());
}

// GLib reads the data folder once per process, so the trash is used in a child process of its own, with its own
// HOME: the test passes however often it runs in one process.
TEST(Papierkorb, MovesToTheTrashOrSaysPapierkorb) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this test's folder
    test::TempOrdner ordner;
    const auto datei = ordner.datei("weg.md", "x");
    const auto versuchen = [&] {
        ::setenv("HOME", ordner.pfad().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (ordner / "daten").c_str(), 1);
        const Papierkorb papierkorb;
        const auto verschoben = papierkorb.in_papierkorb(datei);
        const auto fehlt = papierkorb.in_papierkorb(ordner / "fehlt.md");
        std::fprintf(stderr, "verschoben=%d fehler=%s\n", verschoben.has_value() ? 1 : 0,
                     fehlt ? "keiner" : fehlt.error().c_str());
        std::exit(0);
    };
    EXPECT_EXIT(versuchen(), ::testing::ExitedWithCode(0), "verschoben=1 fehler=papierkorb\n");
    EXPECT_FALSE(std::filesystem::exists(datei));
    EXPECT_TRUE(std::filesystem::exists(ordner / "daten" / "Trash" / "files" / "weg.md"));
}

}  // namespace
}  // namespace kerbo::app
