// Whole-file reads and writes: exclusive creation, replacement through a temporary file, the error texts.
#include "kern/dateien.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "kern/bausteindateien.hpp"
#include "kern/umschreiben.hpp"
#include "tests/gemeinsam/rohr.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::kern {
namespace {

TEST(Dateien, ExclusiveCreationRefusesAnyExistingEntry) {
    test::TempOrdner ordner;
    ASSERT_TRUE(datei_anlegen(ordner / "neu", "eins", Anlegen::exklusiv));
    EXPECT_EQ(test::datei_inhalt(ordner / "neu"), "eins");

    std::filesystem::create_symlink(ordner / "fehlt", ordner / "verwaist");
    for (const char* name : {"neu", "verwaist"}) {
        SCOPED_TRACE(name);
        const auto ergebnis = datei_anlegen(ordner / name, "zwei", Anlegen::exklusiv);
        ASSERT_FALSE(ergebnis);
        EXPECT_EQ(ergebnis.error(), std::errc::file_exists);
    }
    EXPECT_EQ(test::datei_inhalt(ordner / "neu"), "eins");
    EXPECT_FALSE(std::filesystem::exists(ordner / "fehlt"));

    // Replacing truncates what was there.
    ASSERT_TRUE(datei_schreiben(ordner / "neu", "3"));
    EXPECT_EQ(test::datei_inhalt(ordner / "neu"), "3");
}

TEST(Dateien, ReplacementGoesThroughTheTemporaryFile) {
    test::TempOrdner ordner;
    ordner.datei("ziel", "alt");
    ordner.datei("ziel.neu", "ein längerer Rest von früher");
    ASSERT_TRUE(datei_ersetzen(ordner / "ziel", ordner / "ziel.neu", "neu"));
    EXPECT_EQ(test::datei_inhalt(ordner / "ziel"), "neu");
    EXPECT_FALSE(std::filesystem::exists(ordner / "ziel.neu"));

    // A rename that fails (a folder with content in the way) leaves the temporary file and says why.
    ordner.datei("belegt/inhalt", "x");
    const auto ergebnis = datei_ersetzen(ordner / "belegt", ordner / "belegt.neu", "text");
    ASSERT_FALSE(ergebnis);
    EXPECT_NE(ergebnis.error().find("(os error 21)"), std::string::npos) << ergebnis.error();
    EXPECT_EQ(test::datei_inhalt(ordner / "belegt.neu"), "text");
}

// A replaced file keeps its permissions, and its owner and group where the process may set them: a private
// snippet must not become readable by everyone.
TEST(Dateien, ReplacementKeepsPermissionsAndOwner) {
    test::TempOrdner ordner;
    const bool darf_besitz_setzen = ::geteuid() == 0;
    for (const ::mode_t rechte : {0600, 0640, 0751, 0444}) {
        SCOPED_TRACE(rechte);
        const auto ziel = ordner.datei("privat.md", "alt");
        ASSERT_EQ(::chmod(ziel.c_str(), rechte), 0);
        if (darf_besitz_setzen) {
            ASSERT_EQ(::chown(ziel.c_str(), 1234, 2345), 0);
        }
        ASSERT_TRUE(datei_ersetzen(ziel, ordner / "privat.md.neu", "neu"));
        struct stat danach {};
        ASSERT_EQ(::stat(ziel.c_str(), &danach), 0);
        EXPECT_EQ(danach.st_mode & 07777, rechte);
        if (darf_besitz_setzen) {
            EXPECT_EQ(danach.st_uid, 1234u);
            EXPECT_EQ(danach.st_gid, 2345u);
        }
        EXPECT_EQ(test::datei_inhalt(ziel), "neu");
        std::filesystem::remove(ziel);
    }
    // A new file gets the default permissions.
    const ::mode_t maske = ::umask(022);
    ASSERT_TRUE(datei_ersetzen(ordner / "neu.md", ordner / "neu.md.neu", "x"));
    ::umask(maske);
    struct stat neu {};
    ASSERT_EQ(::stat((ordner / "neu.md").c_str(), &neu), 0);
    EXPECT_EQ(neu.st_mode & 07777, 0644u);
}

// A file replaced from what was read from it is replaced only while it still holds those bytes.
TEST(Dateien, ReplacementFromWhatWasReadLeavesAChangedFileAlone) {
    struct Fall {
        std::string_view name;
        std::optional<std::string> jetzt;  // what the file holds at the replacement; none: it is gone
        std::optional<std::string> fehler;
    };
    const Fall faelle[] = {
        {"unchanged", "gelesen", std::nullopt},
        {"changed", "vom Benutzer geändert", std::string(seit_lesen_geaendert)},
        {"changed, same length", "GELESEN", std::string(seit_lesen_geaendert)},
        {"emptied", "", std::string(seit_lesen_geaendert)},
        {"removed", std::nullopt, std::string(seit_lesen_geloescht)},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        test::TempOrdner ordner;
        const auto ziel = ordner / "a.md";
        if (fall.jetzt) {
            ordner.datei("a.md", *fall.jetzt);
        }
        const auto ergebnis = datei_ersetzen(ziel, ordner / "a.md.neu", "neu", Schreibweise::gepuffert, "gelesen");
        EXPECT_FALSE(std::filesystem::exists(ordner / "a.md.neu"));
        if (!fall.fehler) {
            ASSERT_TRUE(ergebnis);
            EXPECT_EQ(test::datei_inhalt(ziel), "neu");
            continue;
        }
        ASSERT_FALSE(ergebnis);
        EXPECT_EQ(ergebnis.error(), *fall.fehler);
        EXPECT_EQ(std::filesystem::exists(ziel), fall.jetzt.has_value());
        if (fall.jetzt) {
            EXPECT_EQ(test::datei_inhalt(ziel), *fall.jetzt);
        }
    }
}

TEST(Dateien, ReadErrorsCarryTheOperatingSystemsText) {
    test::TempOrdner ordner;
    EXPECT_EQ(datei_lesen(ordner / "fehlt").error(), "No such file or directory (os error 2)");
    EXPECT_EQ(datei_lesen(ordner.pfad()).error(), "Is a directory (os error 21)");
    const std::string binaer("a\0b\xFF", 4);
    ordner.datei("binaer", binaer);
    EXPECT_EQ(datei_lesen(ordner / "binaer"), binaer);
}

// Every reader of the user's folders opens without waiting and takes only a regular file: a pipe may stand under
// any name, even one that was listed as a file a moment before (here the file g/a.md).
TEST(Dateien, ReadersNeverWaitOnAPipe) {
    const std::string kein_datei = "No such device or address (os error 6)";
    struct Fall {
        std::string_view name;
        std::function<void(const std::filesystem::path& gruppe, const std::filesystem::path& rohr)> lesen;
    };
    const Fall faelle[] = {
        {"a whole file",
         [&](const auto&, const auto& rohr) {
             ASSERT_TRUE(test::rohr_anlegen(rohr));
             EXPECT_EQ(datei_lesen(rohr).error(), kein_datei);
         }},
        {"a file of an open folder",
         [&](const auto& gruppe, const auto& rohr) {
             ASSERT_TRUE(test::rohr_anlegen(rohr));
             const auto ordner = OffenerOrdner::oeffnen(gruppe);
             ASSERT_TRUE(ordner);
             EXPECT_EQ(ordner->lesen("a.md").error(), kein_datei);
         }},
        {"a group's file that became a pipe after the listing",
         [&](const auto& gruppe, const auto& rohr) {
             const Gruppendateien dateien(gruppe);
             ASSERT_EQ(dateien.dateien().size(), 1u);
             ASSERT_TRUE(test::rohr_anlegen(rohr));
             std::string puffer;
             EXPECT_EQ(dateien.lesen_in(dateien.dateien()[0], puffer).error(), kein_datei);
         }},
        {"the check before a replacement",
         [&](const auto&, const auto& rohr) {
             const std::string gelesen = *datei_lesen(rohr);
             ASSERT_TRUE(test::rohr_anlegen(rohr));
             std::filesystem::path neu = rohr;
             neu += ".neu";
             EXPECT_EQ(datei_ersetzen(rohr, neu, "neu", Schreibweise::gepuffert, gelesen).error(),
                       seit_lesen_geaendert);
             EXPECT_TRUE(std::filesystem::is_fifo(rohr));
         }},
        {"the backup copy, which passes a pipe over",
         [&](const auto& gruppe, const auto& rohr) {
             ASSERT_TRUE(test::rohr_anlegen(rohr));
             const std::filesystem::path ziel = gruppe.parent_path().parent_path() / "kopie";
             ASSERT_TRUE(ordner_kopieren(gruppe.parent_path(), ziel));
             EXPECT_EQ(test::datei_inhalt(ziel / "g" / "b.txt"), "bleibt");
             EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(ziel / "g" / "a.md")));
         }},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        test::TempOrdner ordner;
        const std::filesystem::path rohr = ordner.datei("basis/g/a.md", "---\ntitle: A\n---\nx\n");
        ordner.datei("basis/g/b.txt", "bleibt");
        EXPECT_TRUE(test::ohne_warten(rohr, [&] { fall.lesen(rohr.parent_path(), rohr); }));
    }
}

}  // namespace
}  // namespace kerbo::kern
