// The device token store over the simulated credential store: the outcome table as one sequence of steps, and a
// failing store that gives "schluesselbund" for every operation and changes nothing; no store at all.
#include "app/konto/konto/merkmal.hpp"

#include <gtest/gtest.h>

#include "app/speicher/programm.hpp"
#include "plattform/sim/welt.hpp"

namespace kerbo::app {
namespace {

enum class Schritt { laden, speichern, loeschen, neuer_speicher, stoeren, heilen };

struct Fall {
    Schritt schritt;
    std::string merkmal;   // for speichern
    std::string erwartet;  // the token in quotes, "keins", "ok" or the error code
};

std::string ergebnis(const std::expected<std::optional<std::string>, std::string>& e) {
    if (!e) return e.error();
    return *e ? "'" + **e + "'" : "keins";
}

std::string ergebnis(const std::expected<void, std::string>& e) {
    return e ? "ok" : e.error();
}

TEST(MerkmalSpeicher, FollowsTheOutcomeTable) {
    const auto welt = plattform::sim::Welt::neu();
    std::optional<MerkmalSpeicher> speicher(std::in_place, welt->schluesselbund());
    const Fall faelle[] = {
        {Schritt::laden, "", "keins"},  // first start on a machine
        {Schritt::loeschen, "", "ok"},  // deleting a missing entry succeeds
        {Schritt::speichern, "erstes", "ok"},
        {Schritt::laden, "", "'erstes'"},
        {Schritt::speichern, "zweites ä", "ok"},  // storing replaces
        {Schritt::laden, "", "'zweites ä'"},
        {Schritt::neuer_speicher, "", ""},
        {Schritt::laden, "", "'zweites ä'"},  // the token survives a new store object
        {Schritt::stoeren, "", ""},
        {Schritt::laden, "", "schluesselbund"},
        {Schritt::speichern, "drittes", "schluesselbund"},
        {Schritt::loeschen, "", "schluesselbund"},
        {Schritt::heilen, "", ""},
        {Schritt::laden, "", "'zweites ä'"},  // the failures changed nothing
        {Schritt::loeschen, "", "ok"},
        {Schritt::loeschen, "", "ok"},  // twice in a row
        {Schritt::laden, "", "keins"},
    };
    int nummer = 0;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE("step " + std::to_string(++nummer));
        switch (fall.schritt) {
            case Schritt::laden:
                EXPECT_EQ(ergebnis(speicher->merkmal_laden("geraet")), fall.erwartet);
                break;
            case Schritt::speichern:
                EXPECT_EQ(ergebnis(speicher->merkmal_speichern("geraet", fall.merkmal)), fall.erwartet);
                break;
            case Schritt::loeschen:
                EXPECT_EQ(ergebnis(speicher->merkmal_loeschen("geraet")), fall.erwartet);
                break;
            case Schritt::neuer_speicher:
                speicher.emplace(welt->schluesselbund());
                break;
            case Schritt::stoeren:
            case Schritt::heilen:
                welt->schluesselbund_stoeren(fall.schritt == Schritt::stoeren);
                break;
        }
    }
}

TEST(MerkmalSpeicher, TheEntryIsTheApplicationsWithTheGivenUser) {
    const auto welt = plattform::sim::Welt::neu();
    const MerkmalSpeicher speicher(welt->schluesselbund());
    ASSERT_TRUE(speicher.merkmal_speichern("geraet", "t"));
    EXPECT_EQ(welt->lesen(anwendungskennung, "geraet"), "t");
    EXPECT_EQ(ergebnis(speicher.merkmal_laden("anderer")), "keins");
}

// Without a credential store the account has no token and can keep none.
TEST(MerkmalSpeicher, WithoutACredentialStoreThereIsNoToken) {
    const MerkmalSpeicher speicher(nullptr);
    EXPECT_EQ(ergebnis(speicher.merkmal_laden("geraet")), "keins");
    EXPECT_EQ(ergebnis(speicher.merkmal_loeschen("geraet")), "ok");
    EXPECT_EQ(ergebnis(speicher.merkmal_speichern("geraet", "t")), "schluesselbund");
    EXPECT_EQ(ergebnis(speicher.merkmal_laden("geraet")), "keins");
}

}  // namespace
}  // namespace kerbo::app
