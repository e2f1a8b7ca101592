// The code texts of service and sync errors, and a service error passing into a sync error unchanged.
#include "app/konto/dienst/fehler.hpp"

#include <gtest/gtest.h>

namespace kerbo::app {
namespace {

TEST(Fehler, EveryErrorHasItsCodeText) {
    struct Fall {
        AbgleichFehler fehler;
        std::string code;
    };
    const Fall faelle[] = {
        {DienstFehler{DienstFehler::NichtAngemeldet{}}, "nicht_angemeldet"},
        {DienstFehler{DienstFehler::Konflikt{}}, "konflikt"},
        {DienstFehler{DienstFehler::Konflikt{Fassung{"b", 2, "p", "g", "d.md", "x"}}}, "konflikt"},
        {DienstFehler{DienstFehler::Abgewiesen409{"gruppe_belegt"}}, "gruppe_belegt"},
        {DienstFehler{DienstFehler::NichtGefunden{}}, "nicht_gefunden"},
        {DienstFehler{DienstFehler::Abgelehnt{"zu_gross"}}, "zu_gross"},
        {DienstFehler{DienstFehler::ZuViele{}}, "zu_viele"},
        {DienstFehler{DienstFehler::Netz{}}, "netz"},
        {DienstFehler{DienstFehler::Dienst{"unbekannt", 500}}, "dienst_500_unbekannt"},
        {DienstFehler{DienstFehler::Dienst{"unbekannt", 202}}, "dienst_202_unbekannt"},
        {DienstFehler{DienstFehler::Dienst{"weiterleitung", 301}}, "dienst_301_weiterleitung"},
        {antwortfehler(), "dienst_200_antwort"},
        {AbgleichFehler::Datei{}, "datei"},
        {AbgleichFehler::LoeschenBestaetigen{0}, "loeschen_bestaetigen"},
        {AbgleichFehler::LoeschenBestaetigen{12}, "loeschen_bestaetigen"},
        {AbgleichFehler::ZielBelegt{}, "ziel_belegt"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.code);
        EXPECT_EQ(abgleich_fehler_code(fall.fehler), fall.code);
        if (const auto* dienst = std::get_if<DienstFehler>(&fall.fehler.art)) {
            EXPECT_EQ(fehler_code(*dienst), fall.code);
        }
    }
}

TEST(Fehler, AServiceErrorPassesIntoASyncErrorAsItCame) {
    const DienstFehler konflikt{DienstFehler::Konflikt{Fassung{"b", 2, "p", "g", "d.md", "x"}}};
    const auto weiterreichen = [&]() -> std::expected<int, AbgleichFehler> { return std::unexpected(konflikt); };
    const auto ergebnis = weiterreichen();
    ASSERT_FALSE(ergebnis);
    ASSERT_TRUE(std::holds_alternative<DienstFehler>(ergebnis.error().art));
    EXPECT_EQ(std::get<DienstFehler>(ergebnis.error().art), konflikt);
}

}  // namespace
}  // namespace kerbo::app
