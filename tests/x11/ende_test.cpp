// End to end on the real display: the typist types abbreviations into the target window, the engine host on the
// X11 backends recognises them and the expansion arrives exactly, on the US, German and Swiss layouts, with
// abbreviations that need Shift or AltGr and every trigger rule.
#include <gtest/gtest.h>

#include "tests/x11/motorwirt.hpp"

namespace kerbo::x11test {
namespace {

TEST(X11EndeZuEnde, TypedAbbreviationsAreReplacedExactly) {
    test::TempOrdner ordner;
    const std::filesystem::path basis = ordner / "basis";
    baustein_schreiben(basis, {"gruss", "Gruss", "mfg", "Mit freundlichen Grüssen"});
    baustein_schreiben(basis, {"adresse", "Adresse", "adr", "Bahnhofstrasse 1, Zürich", "delimiter-keep"});
    baustein_schreiben(basis, {"weg", "Weg", "wgb", "Wegbeschreibung", "delimiter-drop"});
    baustein_schreiben(basis, {"mail", "Mail", "m@", "info@kerbo.ch"});
    baustein_schreiben(basis, {"marke", "Marke", "Ks", "Kerbo Schweiz", "immediate", "sensitive"});
    struct Fall {
        const char* layout;
        const char* tippen;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {"us", "mfg", "Mit freundlichen Grüssen"},
        {"us", "Hallo adr.", "Hallo Bahnhofstrasse 1, Zürich."},
        {"us", "wgb ", "Wegbeschreibung"},
        {"us", "m@", "info@kerbo.ch"},
        {"us", "ks Ks", "ks Kerbo Schweiz"},
        {"de", "m@", "info@kerbo.ch"},
        {"de", "Ks", "Kerbo Schweiz"},
        {"de", "adr!", "Bahnhofstrasse 1, Zürich!"},
        {"ch", "m@", "info@kerbo.ch"},
        {"ch", "Grüsse mfg", "Grüsse Mit freundlichen Grüssen"},
    };
    Zielfenster ziel;
    ASSERT_TRUE(ziel.bereit());
    const auto tipper = Tipper::verbinden();
    ASSERT_NE(tipper, nullptr);
    Motorwirt wirt(ordner);
    ASSERT_TRUE(wirt.bereit(*tipper, ziel));
    std::string layout = "us";
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.layout) + ": " + fall.tippen);
        if (layout != fall.layout) {
            ASSERT_TRUE(layout_setzen(fall.layout));
            layout = fall.layout;
        }
        ziel.leeren();
        ASSERT_TRUE(tipper->tippen(fall.tippen, {40ms, 20ms}));
        EXPECT_TRUE(ziel.warten_auf(fall.erwartet)) << ziel.text();
    }
}

}  // namespace
}  // namespace kerbo::x11test
