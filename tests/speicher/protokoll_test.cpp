// The log: switch, line format, rotation, the quoted field form and concurrent writers.
#include "app/speicher/protokoll.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "kern/dateien.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {
namespace {

class ProtokollTest : public ::testing::Test {
  protected:
    void SetUp() override {
        alt_ = std::getenv("LOCALAPPDATA") ? std::optional<std::string>(std::getenv("LOCALAPPDATA")) : std::nullopt;
        ::setenv("LOCALAPPDATA", ordner_.pfad().c_str(), 1);
    }
    void TearDown() override {
        protokoll_schalten(false);
        if (alt_)
            ::setenv("LOCALAPPDATA", alt_->c_str(), 1);
        else
            ::unsetenv("LOCALAPPDATA");
    }
    std::filesystem::path logdatei() const { return ordner_ / "kerbo" / "logs" / "kerbo.log"; }

    test::TempOrdner ordner_;
    std::optional<std::string> alt_;
};

TEST_F(ProtokollTest, OffWritesNothingAndCreatesNoFolder) {
    protokoll_schreiben("start version=0.2.0");
    EXPECT_FALSE(std::filesystem::exists(ordner_ / "kerbo"));
}

TEST_F(ProtokollTest, LineFormatAndLineBreaks) {
    EXPECT_EQ(protokoll_ordner(), ordner_ / "kerbo" / "logs");
    protokoll_schalten(true);
    protokoll_schreiben("erste\nzweite\r\nende");
    protokoll_schreiben("noch eine");
    const std::string text = *kern::datei_lesen(logdatei());
    const std::regex zeile(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} erste zweite\r ende\n)"
                           R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} noch eine\n)");
    EXPECT_TRUE(std::regex_match(text, zeile)) << text;
}

TEST_F(ProtokollTest, RotatesOnlyPastOneMillionBytes) {
    protokoll_schalten(true);
    const std::filesystem::path alt = ordner_ / "kerbo" / "logs" / "kerbo.log.1";
    std::filesystem::create_directories(logdatei().parent_path());

    ASSERT_TRUE(kern::datei_schreiben(logdatei(), std::string(1000000, 'a')));
    protokoll_schreiben("x");
    EXPECT_FALSE(std::filesystem::exists(alt));
    EXPECT_GT(std::filesystem::file_size(logdatei()), 1000000u);

    ASSERT_TRUE(kern::datei_schreiben(alt, "older"));
    ASSERT_TRUE(kern::datei_schreiben(logdatei(), std::string(1000001, 'b')));
    protokoll_schreiben("neu");
    EXPECT_EQ(std::filesystem::file_size(alt), 1000001u);
    const std::string neu = *kern::datei_lesen(logdatei());
    EXPECT_TRUE(neu.ends_with(" neu\n"));
    EXPECT_LT(neu.size(), 40u);
}

TEST_F(ProtokollTest, ConcurrentWritersNeitherSplitLinesNorLoseTheOldFile) {
    protokoll_schalten(true);
    const std::string lang(400, 'z');
    std::vector<std::jthread> faeden;
    for (int t = 0; t < 8; ++t) {
        faeden.emplace_back([&lang, t] {
            for (int i = 0; i < 400; ++i) protokoll_schreiben("t" + std::to_string(t) + " " + lang);
        });
    }
    faeden.clear();
    // 3200 lines of about 430 bytes cross the rotation boundary once.
    std::size_t zeilen = 0;
    for (const auto* name : {"kerbo.log", "kerbo.log.1"}) {
        const auto text = kern::datei_lesen(ordner_ / "kerbo" / "logs" / name);
        ASSERT_TRUE(text) << name;
        std::size_t anfang = 0;
        for (std::size_t ende; (ende = text->find('\n', anfang)) != std::string::npos; anfang = ende + 1) {
            const std::string_view zeile(text->data() + anfang, ende - anfang);
            EXPECT_TRUE(zeile.ends_with(" " + lang)) << zeile.substr(0, 40);
            ++zeilen;
        }
        EXPECT_EQ(anfang, text->size());
    }
    EXPECT_EQ(zeilen, 3200u);
}

TEST(Protokollfeld, QuotedForm) {
    struct Fall {
        std::string_view text, feld;
    };
    const Fall faelle[] = {
        {"", R"("")"},
        {R"(Sag "hallo")", R"("Sag \"hallo\"")"},
        {R"(C:\Users\x)", R"("C:\\Users\\x")"},
        {std::string_view("a\tb\rc\nd\0e", 9), R"("a\tb\rc\nd\0e")"},
        {"\x1B[31m", R"("\u{1b}[31m")"},
        {"zwei\u2028zeilen\u200B", R"("zwei\u{2028}zeilen\u{200b}")"},
        {"Grüezi «du» €", R"("Grüezi «du» €")"},
        {"kaputt\xFF", R"("kaputt\u{fffd}")"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.feld);
        EXPECT_EQ(protokollfeld(fall.text), fall.feld);
    }
}

TEST(Protokollfeld, ClosedHintLine) {
    EXPECT_EQ(meldung_geschlossen_protokollieren("fehler", "", 3, "ESC"),
              R"(hinweis meldung_geschlossen art="fehler" titel="" zaehler=3 weg=schliessen)");
    EXPECT_EQ(meldung_geschlossen_protokollieren("info", "Ein \"Titel\"", 4294967295u, "esc"),
              R"(hinweis meldung_geschlossen art="info" titel="Ein \"Titel\"" zaehler=4294967295 weg=esc)");
}

}  // namespace
}  // namespace kerbo::app
