// Answer channels answer exactly once on every way out; tasks run side by side and can be waited for.
#include "app/huelle/laeufer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "tests/gemeinsam/huelle_attrappe.hpp"

namespace kerbo::app {
namespace {

constexpr std::chrono::milliseconds grenze{5000};

struct Empfang {
    std::mutex sperre;
    std::vector<std::string> texte;

    Antwortkanal kanal() {
        return Antwortkanal([this](Befehlsergebnis ergebnis) {
            std::lock_guard lock(sperre);
            texte.push_back(ergebnis ? "=" + *ergebnis : "!" + ergebnis.error());
        });
    }
    std::vector<std::string> gesehen() {
        std::lock_guard lock(sperre);
        return texte;
    }
};

TEST(Antwortkanal, AnswersOnceWhicheverWayItEnds) {
    struct Fall {
        std::string_view was;
        void (*ablauf)(Antwortkanal& kanal);
        std::vector<std::string> erwartet;
    };
    const Fall faelle[] = {
        {"answered", [](Antwortkanal& k) { k.antworten(std::string("null")); }, {"=null"}},
        {"answered twice",
         [](Antwortkanal& k) {
             k.antworten(std::unexpected(std::string("netz")));
             k.antworten(std::string("1"));
         },
         {"!netz"}},
        {"released unanswered", [](Antwortkanal&) {}, {"!intern"}},
        {"handed on and answered there",
         [](Antwortkanal& k) {
             Antwortkanal weiter = std::move(k);
             weiter.antworten(std::string("true"));
         },
         {"=true"}},
        {"handed on and dropped there", [](Antwortkanal& k) { Antwortkanal weiter = std::move(k); }, {"!intern"}},
        {"thrown through",
         [](Antwortkanal& k) {
             try {
                 Antwortkanal weiter = std::move(k);
                 throw std::runtime_error("kaputt");
             } catch (const std::runtime_error&) {
             }
         },
         {"!intern"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.was);
        Empfang empfang;
        {
            Antwortkanal kanal = empfang.kanal();
            fall.ablauf(kanal);
        }
        EXPECT_EQ(empfang.gesehen(), fall.erwartet);
    }
}

TEST(Antwortkanal, ReplacingAnUnansweredChannelAnswersIt) {
    Empfang alt;
    Empfang neu;
    Antwortkanal kanal = alt.kanal();
    kanal = neu.kanal();
    EXPECT_EQ(alt.gesehen(), std::vector<std::string>{"!intern"});
    kanal.antworten(std::string("null"));
    EXPECT_EQ(neu.gesehen(), std::vector<std::string>{"=null"});
}

TEST(Aufgabenlaeufer, ThrowingTaskIsAnsweredAndCountedOut) {
    Aufgabenlaeufer laeufer;
    Empfang empfang;
    laeufer.starten([kanal = empfang.kanal()]() mutable {
        throw std::runtime_error("aus einer Bibliothek");
        kanal.antworten(std::string("null"));
    });
    laeufer.starten([kanal = empfang.kanal()]() mutable { kanal.antworten(std::string("1")); });
    ASSERT_TRUE(laeufer.warten_bis_leer(grenze));
    EXPECT_EQ(laeufer.laufend(), 0U);
    auto gesehen = empfang.gesehen();
    std::sort(gesehen.begin(), gesehen.end());
    EXPECT_EQ(gesehen, (std::vector<std::string>{"!intern", "=1"}));
}

// A task waiting for the user's answer to a dialog holds up neither another task nor the main thread.
TEST(Aufgabenlaeufer, DialogBlocksOnlyItsOwnTask) {
    HuelleAttrappe huelle;
    Aufgabenlaeufer laeufer;
    Empfang empfang;
    huelle.dialoge_anhalten();
    huelle.ordnerdialog_antwortet(std::filesystem::path("/home/anna/Texte"));
    laeufer.starten([&huelle, kanal = empfang.kanal()]() mutable {
        const auto ordner = huelle.ordner_waehlen(Ordnerdialog{"Ordner"});
        kanal.antworten(ordner ? "\"" + ordner->native() + "\"" : std::string("null"));
    });
    ASSERT_TRUE(huelle.warten_auf_offene_dialoge(1, grenze));

    laeufer.starten([&huelle, kanal = empfang.kanal()]() mutable {
        huelle.auf_hauptthread([kanal = std::move(kanal)]() mutable { kanal.antworten(std::string("2")); });
    });
    ASSERT_TRUE(huelle.pumpen_bis([&] { return empfang.gesehen().size() == 1 && laeufer.laufend() == 1; }, grenze));
    EXPECT_EQ(empfang.gesehen(), std::vector<std::string>{"=2"});
    EXPECT_FALSE(laeufer.warten_bis_leer(std::chrono::milliseconds(0)));

    huelle.dialoge_freigeben();
    ASSERT_TRUE(laeufer.warten_bis_leer(grenze));
    EXPECT_EQ(empfang.gesehen(), (std::vector<std::string>{"=2", "=\"/home/anna/Texte\""}));
    EXPECT_TRUE(huelle.verstoesse().empty());
}

}  // namespace
}  // namespace kerbo::app
