// Date and time macros: argument and offset reading, month and second arithmetic, the format language in
// four languages, and the local time of an instant under a fixed time zone.
#include "kern/datum.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace kerbo::kern {
namespace {

using namespace std::chrono;

Datumzeit zeit(int j, unsigned m, unsigned t, int h = 0, int min = 0, int s = 0) {
    return local_days{year{j} / month{m} / day{t}} + hours{h} + minutes{min} + seconds{s};
}

// Tuesday 5 March 2024, 14:07:09.
const Datumzeit dienstag = zeit(2024, 3, 5, 14, 7, 9);

TEST(Datum, FormatsByTable) {
    struct Fall {
        Datumzeit zeit;
        std::string_view sprache;
        std::string_view format;
        std::string_view ergebnis;
    };
    const Fall faelle[] = {
        {dienstag, "de", "dd.MM.yyyy", "05.03.2024"},
        {dienstag, "de", "d.M.yy", "5.3.24"},
        {dienstag, "de", "EEEE, d. MMMM yyyy", "Dienstag, 5. März 2024"},
        {dienstag, "de", "EEE MMM", "Di März"},
        {dienstag, "fr", "EEE d MMM", "mar. 5 mars"},
        {dienstag, "fr", "EEEE d MMMM", "mardi 5 mars"},
        {dienstag, "it", "EEEE d MMMM / EEE MMM", "martedì 5 marzo / mar mar"},
        {dienstag, "en", "EEEE, MMMM d / EEE MMM", "Tuesday, March 5 / Tue Mar"},
        {dienstag, "es", "EEEE MMMM", "Tuesday March"},
        {dienstag, "de-CH", "EEEE", "Tuesday"},
        {dienstag, "", "MMM", "Mar"},
        {zeit(2024, 9, 1), "de", "MMM EEE", "Sept. So"},
        {zeit(2024, 8, 12), "fr", "MMMM MMM EEEE", "août août lundi"},
        {zeit(2024, 12, 14), "it", "MMMM MMM EEE", "dicembre dic sab"},
        {dienstag, "de", "HH:mm:ss", "14:07:09"},
        {dienstag, "de", "H:m:s", "14:7:9"},
        {dienstag, "de", "h:mm a", "2:07 PM"},
        {dienstag, "de", "hh 'Uhr'", "02 Uhr"},
        {dienstag, "de", "'It''s' HH", "It's 14"},
        {dienstag, "de", "''", "'"},
        {dienstag, "de", "'offen", "offen"},
        {dienstag, "de", "'a''", "a'"},
        {dienstag, "de", "'yyyy' yyyy", "yyyy 2024"},
        {dienstag, "de", "yyy E EE aa D", "yyy E EE aa D"},
        {dienstag, "de", "yyyyy MMMMM EEEEE HHH hhh mmm sss ddd", "yyyyy MMMMM EEEEE HHH hhh mmm sss ddd"},
        {dienstag, "de", "KW ww", "KW ww"},
        {dienstag, "de", "1d:yyyy", "15:2024"},
        {dienstag, "de", "ä–yyyy–ü", "ä–2024–ü"},
        {dienstag, "de", "", ""},
        {zeit(2024, 3, 5, 0, 30), "de", "h a", "12 AM"},
        {zeit(2024, 3, 5, 12, 0), "de", "h a", "12 PM"},
        {zeit(2024, 3, 5, 11, 59, 59), "de", "hh a", "11 AM"},
        {zeit(2024, 3, 5, 23, 0), "de", "h a", "11 PM"},
        {zeit(5, 1, 2), "de", "yyyy yy", "0005 05"},
        {zeit(12345, 1, 2), "de", "yyyy yy", "12345 45"},
        {zeit(-1, 1, 2), "de", "yyyy yy", "-0001 99"},
        {zeit(-250, 1, 2), "de", "yy", "50"},
        {zeit(0, 1, 2), "de", "yyyy yy", "0000 00"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.sprache) + " " + std::string(fall.format));
        EXPECT_EQ(datum_formatieren(fall.zeit, fall.format, fall.sprache), fall.ergebnis);
    }
}

// Every name in each language; the weekdays run from Monday 4 to Sunday 10 March 2024.
TEST(Datum, NamesEveryMonthAndWeekdayInEachLanguage) {
    struct Fall {
        std::string_view sprache;
        std::string_view monate_lang;
        std::string_view monate_kurz;
        std::string_view tage_lang;
        std::string_view tage_kurz;
    };
    const Fall faelle[] = {
        {"de", "Januar Februar März April Mai Juni Juli August September Oktober November Dezember",
         "Jan. Feb. März Apr. Mai Juni Juli Aug. Sept. Okt. Nov. Dez.",
         "Montag Dienstag Mittwoch Donnerstag Freitag Samstag Sonntag", "Mo Di Mi Do Fr Sa So"},
        {"fr", "janvier février mars avril mai juin juillet août septembre octobre novembre décembre",
         "janv. févr. mars avr. mai juin juil. août sept. oct. nov. déc.",
         "lundi mardi mercredi jeudi vendredi samedi dimanche", "lun. mar. mer. jeu. ven. sam. dim."},
        {"it", "gennaio febbraio marzo aprile maggio giugno luglio agosto settembre ottobre novembre dicembre",
         "gen feb mar apr mag giu lug ago set ott nov dic", "lunedì martedì mercoledì giovedì venerdì sabato domenica",
         "lun mar mer gio ven sab dom"},
        {"en", "January February March April May June July August September October November December",
         "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", "Monday Tuesday Wednesday Thursday Friday Saturday Sunday",
         "Mon Tue Wed Thu Fri Sat Sun"},
    };
    const auto reihe = [](std::string_view sprache, std::string_view format, auto zeit_von, unsigned anzahl) {
        std::string s;
        for (unsigned i = 0; i < anzahl; ++i) {
            if (i > 0) s += ' ';
            s += datum_formatieren(zeit_von(i), format, sprache);
        }
        return s;
    };
    const auto monat = [](unsigned i) { return zeit(2024, i + 1, 1); };
    const auto tag = [](unsigned i) { return zeit(2024, 3, i + 4); };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.sprache);
        EXPECT_EQ(reihe(fall.sprache, "MMMM", monat, 12), fall.monate_lang);
        EXPECT_EQ(reihe(fall.sprache, "MMM", monat, 12), fall.monate_kurz);
        EXPECT_EQ(reihe(fall.sprache, "EEEE", tag, 7), fall.tage_lang);
        EXPECT_EQ(reihe(fall.sprache, "EEE", tag, 7), fall.tage_kurz);
    }
}

TEST(Datum, TimesOutOfRangeFormatAsTheNearestLimit) {
    const Datumzeit weit = local_days{year::max() / 12 / 31} + days{400};
    EXPECT_EQ(datum_formatieren(weit, "yyyy-MM-dd HH:mm:ss", "en"), "32767-12-31 23:59:59");
    const Datumzeit frueh = local_days{year::min() / 1 / 1} - days{400};
    EXPECT_EQ(datum_formatieren(frueh, "yyyy-MM-dd HH:mm:ss", "en"), "-32767-01-01 00:00:00");
}

TEST(Datum, ReadsArguments) {
    struct Fall {
        std::string_view argument;
        std::optional<DatumArgument> ergebnis;
    };
    const Fall faelle[] = {
        {"", std::nullopt},
        {"yyyy", DatumArgument{"yyyy", {}}},
        {"HH:mm", DatumArgument{"HH:mm", {}}},
        {"1d:yyyy", DatumArgument{"1d:yyyy", {}}},
        {"+1d:dd.MM.", DatumArgument{"dd.MM.", {86400, 0}}},
        {"-1d+2h:HH", DatumArgument{"HH", {-86400 + 7200, 0}}},
        {"+1y:yyyy", DatumArgument{"yyyy", {0, 12}}},
        {"-2y+3M-4d+5h-6m+7s:x", DatumArgument{"x", {-4 * 86400 + 5 * 3600 - 6 * 60 + 7, -24 + 3}}},
        {"+1d:HH:mm", DatumArgument{"HH:mm", {86400, 0}}},
        {"+1d:+x", DatumArgument{"+x", {86400, 0}}},
        {"+100000d:x", DatumArgument{"x", {8640000000, 0}}},
        {"-100000y:x", DatumArgument{"x", {0, -1200000}}},
        {"+0000000000000000000000001s:x", DatumArgument{"x", {1, 0}}},
        {"+100001d:x", std::nullopt},
        {"+99999999999999999999d:x", std::nullopt},
        {"+1D:x", std::nullopt},
        {"+1d2h:x", std::nullopt},
        {"+d:x", std::nullopt},
        {"+1:x", std::nullopt},
        {"+1d+:x", std::nullopt},
        {"+1 d:x", std::nullopt},
        {"+-1d:x", std::nullopt},
        {"-:x", std::nullopt},
        {"+1d", std::nullopt},
        {"+1d:", std::nullopt},
        {"+:", std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.argument);
        EXPECT_EQ(datum_argument_lesen(fall.argument), fall.ergebnis);
    }
}

TEST(Datum, OffsetWhoseSumOverflowsIsRefused) {
    std::string text;
    for (int i = 0; i < 21474; ++i) text += "+100000M";
    text += "+83647M";
    ASSERT_EQ(versatz_lesen(text), (Versatz{0, 2147483647}));
    EXPECT_EQ(versatz_lesen(text + "+1M"), std::nullopt);
    EXPECT_EQ(versatz_lesen(text + "+1y-1y"), std::nullopt);
    EXPECT_EQ(datum_argument_lesen(text + "+1M:yyyy"), std::nullopt);

    std::string abwaerts;
    for (int i = 0; i < 1790; ++i) abwaerts += "-100000y";
    EXPECT_EQ(versatz_lesen(abwaerts), std::nullopt);
}

TEST(Datum, AppliesMonthsThenSeconds) {
    struct Fall {
        std::string_view name;
        Datumzeit von;
        Versatz versatz;
        Datumzeit nach;
    };
    const auto v = [](std::string_view text) { return versatz_lesen(text).value(); };
    const Fall faelle[] = {
        {"nothing", dienstag, {}, dienstag},
        {"+1d", dienstag, v("+1d"), zeit(2024, 3, 6, 14, 7, 9)},
        {"-1d+2h", dienstag, v("-1d+2h"), zeit(2024, 3, 4, 16, 7, 9)},
        {"+1y", dienstag, v("+1y"), zeit(2025, 3, 5, 14, 7, 9)},
        {"into the next day", zeit(2024, 3, 5, 23, 30), v("+45m"), zeit(2024, 3, 6, 0, 15)},
        {"31 Jan +1M clamps", zeit(2024, 1, 31, 8), v("+1M"), zeit(2024, 2, 29, 8)},
        {"31 Jan +1M clamps, common year", zeit(2023, 1, 31), v("+1M"), zeit(2023, 2, 28)},
        {"29 Feb +1y clamps", zeit(2024, 2, 29), v("+1y"), zeit(2025, 2, 28)},
        {"31 Mar -1M+1d", zeit(2024, 3, 31), v("-1M+1d"), zeit(2024, 3, 1)},
        // Months come first whatever the written order: 31 Jan + 1 month is 29 Feb, one day less is 28 Feb.
        {"31 Jan -1d+1M", zeit(2024, 1, 31), v("-1d+1M"), zeit(2024, 2, 28)},
        {"carry into the next year", zeit(2024, 11, 30), v("+3M"), zeit(2025, 2, 28)},
        {"carry into the previous year", zeit(2024, 1, 31), v("-1M"), zeit(2023, 12, 31)},
        {"back across year 0", zeit(1, 3, 31), v("-15M"), zeit(-1, 12, 31)},
        {"30 Apr -2M keeps 30", zeit(2024, 4, 30), v("-2M"), zeit(2024, 2, 29)},
        {"-100000y", zeit(2024, 3, 5), v("-100000y"), zeit(2024, 3, 5)},
        {"months out of range, seconds still apply", zeit(32767, 12, 15), v("+1M+1d"), zeit(32767, 12, 16)},
        {"last month in range", zeit(32767, 11, 30), v("+1M"), zeit(32767, 12, 30)},
        {"first month in range", zeit(-32767, 2, 28), v("-1M"), zeit(-32767, 1, 28)},
        {"past the last second", zeit(32767, 12, 31, 23, 59, 59), v("+1s"), zeit(32767, 12, 31, 23, 59, 59)},
        {"before the first second", zeit(-32767, 1, 1), v("-1s"), zeit(-32767, 1, 1)},
        {"months kept when seconds leave the range", zeit(32767, 11, 30), v("+1M+2d"), zeit(32767, 12, 30)},
        {"extreme months", dienstag, Versatz{0, 2147483647}, dienstag},
        {"extreme negative months", dienstag, Versatz{0, -2147483647 - 1}, dienstag},
        {"extreme seconds", dienstag, Versatz{9223372036854775807, 0}, dienstag},
        {"extreme negative seconds", dienstag, Versatz{-9223372036854775807 - 1, 0}, dienstag},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(versatz_anwenden(fall.von, fall.versatz), fall.nach)
            << datum_formatieren(versatz_anwenden(fall.von, fall.versatz), "yyyy-MM-dd HH:mm:ss", "en");
    }
}

class LokaleZeit : public testing::Test {
  protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) vorher_ = tz;
    }
    void TearDown() override {
        if (vorher_)
            setenv("TZ", vorher_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void zone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

  private:
    std::optional<std::string> vorher_;
};

TEST_F(LokaleZeit, FollowsTheProcessTimeZone) {
    const sys_days tag = 2024y / March / 5;
    const system_clock::time_point winter = tag + 13h + 7min + 9s + 750ms;
    const system_clock::time_point sommer = sys_days{2024y / July / 1} + 12h;

    zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(lokale_zeit(winter), dienstag);  // the fraction is cut, not rounded
    EXPECT_EQ(lokale_zeit(sommer), zeit(2024, 7, 1, 14));

    zone("<+0530>-5:30");
    EXPECT_EQ(lokale_zeit(winter), zeit(2024, 3, 5, 18, 37, 9));

    zone("<-10>10");
    EXPECT_EQ(lokale_zeit(winter), zeit(2024, 3, 5, 3, 7, 9));

    zone("UTC0");
    EXPECT_EQ(lokale_zeit(sys_days{1969y / December / 31} + 23h + 59min + 59s + 500ms), zeit(1969, 12, 31, 23, 59, 59));
}

}  // namespace
}  // namespace kerbo::kern
