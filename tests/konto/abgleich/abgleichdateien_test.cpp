// The sync's file helpers on real folders: names from the service, local paths from the state (which is outside
// input too), loose look-ups, occupied targets, atomic writes that leave nothing behind, hashes, and snippet files
// that are links, pipes or folders.
#include "app/konto/abgleich/abgleichdateien.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;

class AbgleichdateienTest : public ::testing::Test {
  protected:
    // The names in a folder, sorted, hidden ones included.
    static std::vector<std::string> namen(const fs::path& pfad) {
        std::vector<std::string> liste;
        for (const auto& eintrag : fs::directory_iterator(pfad)) liste.push_back(eintrag.path().filename().string());
        std::ranges::sort(liste);
        return liste;
    }
    test::TempOrdner ordner;
};

TEST_F(AbgleichdateienTest, ServiceNamesAreCheckedBeforeTheyTouchTheDisk) {
    struct Fall {
        std::string name;
        bool ist_datei;
        std::optional<std::string> erwartet;
    };
    const Fall faelle[] = {
        {"Notizen", false, "Notizen"},
        {"Notizen.md", true, "Notizen.md"},
        {"Notizen", true, std::nullopt},
        {"a\u0131b", false, std::nullopt},
        {"I\u0307stanbul", false, std::nullopt},
        {"\u0130.md", true, std::nullopt},
        {"Cafe\u0301.md", true, "Caf\u00e9.md"},
        {" Rand ", false, "Rand"},
        {"..", false, std::nullopt},
        {"a/b", false, std::nullopt},
        {".md", true, std::nullopt},
        {".versteckt", false, std::nullopt},
        {"CON", false, std::nullopt},
        {"", false, std::nullopt},
        {"\xC0\xAF", false, std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(dienstname_pruefen(fall.name, fall.ist_datei), fall.erwartet);
    }
}

TEST_F(AbgleichdateienTest, TheLocalPathComesFromTheStateAndTrustsNoneOfItsNames) {
    Ablage ablage;
    ablage.gruppen = {{"g1", "Notizen"}, {"g2", "Verknuepft"}, {"g3", ".."}, {"g4", "a/b"}, {"g5", "Fehlt"}};
    fs::create_directories(ordner / "Notizen");
    fs::create_directories(ordner / "woanders");
    fs::create_directory_symlink(ordner / "woanders", ordner / "Verknuepft");
    struct Fall {
        std::string gruppe_id;
        std::string dateiname;
        std::optional<fs::path> erwartet;
    };
    const Fall faelle[] = {
        {"g1", "a.md", ordner / "Notizen" / "a.md"},
        {"g5", "a.md", ordner / "Fehlt" / "a.md"},
        {"g2", "a.md", std::nullopt},
        {"g3", "a.md", std::nullopt},
        {"g4", "a.md", std::nullopt},
        {"g1", "../../x.md", std::nullopt},
        {"g1", "a", std::nullopt},
        {"g9", "a.md", std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.gruppe_id + " " + fall.dateiname);
        EXPECT_EQ(lokaler_pfad(ordner.pfad(), ablage, fall.gruppe_id, fall.dateiname), fall.erwartet);
    }
    EXPECT_FALSE(fs::exists(ordner / "Fehlt"));
}

TEST_F(AbgleichdateienTest, FolderEntriesAreFoundByComparisonForm) {
    ordner.datei("Notiz.md", "1");
    ordner.datei("notiz.md", "2");
    ordner.datei("Caf\u00e9.md", "3");
    ordner.datei("\xFFnotiz.md", "4");
    fs::create_directories(ordner / "ORDNER");
    EXPECT_EQ(ordner_liste(ordner.pfad(), "notiz.md"), "notiz.md");
    EXPECT_EQ(ordner_liste(ordner.pfad(), "NOTIZ.md"), "Notiz.md");
    EXPECT_EQ(ordner_liste(ordner.pfad(), "CAFE\u0301.md"), "Caf\u00e9.md");
    EXPECT_EQ(ordner_liste(ordner.pfad(), "ordner"), "ORDNER");
    EXPECT_EQ(ordner_liste(ordner.pfad(), "andere.md"), std::nullopt);
    EXPECT_EQ(ordner_liste(ordner / "fehlt", "notiz.md"), std::nullopt);
    // A name that is not UTF-8 never stands for a service name, not even through U+FFFD.
    EXPECT_EQ(ordner_liste(ordner.pfad(), "\uFFFDnotiz.md"), std::nullopt);
    EXPECT_EQ(gleicher_name_filtern({"B.md", "b.md", "c.md", "\xFF"}, "b.md"),
              (std::vector<std::string>{"B.md", "b.md"}));
}

TEST_F(AbgleichdateienTest, ATargetIsOccupiedByAnythingButTheSameFile) {
    const fs::path a = ordner.datei("a.md", "1");
    const fs::path b = ordner.datei("b.md", "2");
    ASSERT_EQ(::link(a.c_str(), (ordner / "harter.md").c_str()), 0);
    fs::create_symlink(ordner / "fehlt.md", ordner / "toter.md");
    EXPECT_FALSE(ziel_belegt_pruefen(ordner / "fehlt.md", std::nullopt));
    EXPECT_FALSE(ziel_belegt_pruefen(ordner / "fehlt.md", a));
    EXPECT_TRUE(ziel_belegt_pruefen(a, std::nullopt));
    EXPECT_TRUE(ziel_belegt_pruefen(b, a));
    EXPECT_FALSE(ziel_belegt_pruefen(a, a));
    EXPECT_FALSE(ziel_belegt_pruefen(ordner / "harter.md", a));
    EXPECT_TRUE(ziel_belegt_pruefen(ordner / "toter.md", std::nullopt));
    EXPECT_TRUE(ziel_belegt_pruefen(ordner / "toter.md", a));
}

TEST_F(AbgleichdateienTest, WritesReplaceAtomicallyAndLeaveNoTemporaryFile) {
    const fs::path ziel = ordner / "neu" / "tief" / "a.md";
    ASSERT_TRUE(datei_schreiben(ziel, "eins"));
    EXPECT_EQ(test::datei_inhalt(ziel), "eins");
    ASSERT_TRUE(datei_schreiben(ziel, "zwei"));
    EXPECT_EQ(test::datei_inhalt(ziel), "zwei");
    EXPECT_EQ(namen(ordner / "neu" / "tief"), std::vector<std::string>{"a.md"});

    // Without replacing: an entry there, even a dangling link, is ZielBelegt and stays as it was.
    const auto belegt = datei_schreiben(ziel, "drei", Ersetzen::nein);
    ASSERT_FALSE(belegt);
    EXPECT_TRUE(std::holds_alternative<AbgleichFehler::ZielBelegt>(belegt.error().art));
    EXPECT_EQ(test::datei_inhalt(ziel), "zwei");
    fs::create_symlink(ordner / "nirgends", ordner / "neu" / "tief" / "link.md");
    EXPECT_FALSE(datei_schreiben(ordner / "neu" / "tief" / "link.md", "x", Ersetzen::nein));
    EXPECT_FALSE(fs::exists(ordner / "nirgends"));
    ASSERT_TRUE(datei_schreiben(ordner / "neu" / "tief" / "b.md", "vier", Ersetzen::nein));
    EXPECT_EQ(namen(ordner / "neu" / "tief"), (std::vector<std::string>{"a.md", "b.md", "link.md"}));

    // A move that fails (a folder in the way) removes the temporary file.
    fs::create_directories(ordner / "neu" / "tief" / "ordner.md" / "voll");
    const auto gescheitert = datei_schreiben(ordner / "neu" / "tief" / "ordner.md", "x");
    ASSERT_FALSE(gescheitert);
    EXPECT_TRUE(std::holds_alternative<AbgleichFehler::Datei>(gescheitert.error().art));
    EXPECT_EQ(namen(ordner / "neu" / "tief"), (std::vector<std::string>{"a.md", "b.md", "link.md", "ordner.md"}));

    // A folder that cannot be made (a file in the way) and a path without a folder fail with Datei.
    EXPECT_FALSE(datei_schreiben(ordner / "neu" / "tief" / "a.md" / "x.md", "x"));
    EXPECT_FALSE(datei_schreiben("a.md", "x"));
}

TEST_F(AbgleichdateienTest, TheHashIsSha256InLowerCaseHex) {
    EXPECT_EQ(text_hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(text_hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string gross(200000, 'x');
    const fs::path datei = ordner.datei("gross.md", gross);
    EXPECT_EQ(bausteindatei_hash(datei), text_hash(gross));
    EXPECT_EQ(bausteindatei_lesen(datei), gross);
}

TEST_F(AbgleichdateienTest, SnippetFilesAreRegularFilesReadWithoutFollowingOrBlocking) {
    const fs::path echt = ordner.datei("echt.md", "Text");
    fs::create_symlink(echt, ordner / "link.md");
    fs::create_directories(ordner / "ordner.md");
    ASSERT_EQ(::mkfifo((ordner / "rohr.md").c_str(), 0600), 0);
    EXPECT_EQ(bausteindatei_lesen(echt), "Text");
    // A pipe that no one writes to would block a plain open for ever; the test ends within its bound instead.
    auto rohr = std::async(std::launch::async, [&] {
        return std::pair(bausteindatei_lesen(ordner / "rohr.md"), bausteindatei_hash(ordner / "rohr.md"));
    });
    ASSERT_EQ(rohr.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(rohr.get(), std::pair(std::optional<std::string>(), std::optional<std::string>()));
    for (const char* name : {"link.md", "ordner.md", "fehlt.md"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(bausteindatei_lesen(ordner / name), std::nullopt);
        EXPECT_EQ(bausteindatei_hash(ordner / name), std::nullopt);
    }
}

TEST_F(AbgleichdateienTest, MovesNeverReplaceAnotherEntry) {
    const fs::path a = ordner.datei("a.md", "A");
    const fs::path b = ordner.datei("b.md", "B");
    const auto belegt = verschieben(a, b);
    ASSERT_FALSE(belegt);
    EXPECT_TRUE(std::holds_alternative<AbgleichFehler::ZielBelegt>(belegt.error().art));
    EXPECT_EQ(test::datei_inhalt(b), "B");
    ASSERT_TRUE(verschieben(a, ordner / "c.md"));
    EXPECT_EQ(test::datei_inhalt(ordner / "c.md"), "A");
    EXPECT_FALSE(fs::exists(a));

    fs::create_directories(ordner / "Alt" / "x");
    fs::create_directories(ordner / "Leer");
    // rename(2) would put a folder in the place of an empty one; this never does.
    EXPECT_FALSE(verschieben(ordner / "Alt", ordner / "Leer"));
    EXPECT_TRUE(fs::exists(ordner / "Alt" / "x"));
    ASSERT_TRUE(verschieben(ordner / "Alt", ordner / "Neu"));
    EXPECT_TRUE(fs::exists(ordner / "Neu" / "x"));
    EXPECT_FALSE(verschieben(ordner / "fehlt", ordner / "woanders"));
}

}  // namespace
}  // namespace kerbo::app
