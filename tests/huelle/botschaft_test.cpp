// A page's message read as both hosts of the bridge read it: commands, window operations and what is refused.
#include "app/huelle/botschaft.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kern/json_voll.hpp"

namespace kerbo::app {
namespace {

// The message as a line: "befehl <name> <args>", "fenster <operation>" or "fehler <text>".
std::string gelesen(const std::string& text) {
    const auto json = kern::json_lesen(text);
    if (!json) return "unlesbares JSON";
    const auto botschaft = seitenbotschaft_lesen(*json);
    if (!botschaft) return "fehler " + botschaft.error();
    if (const auto* befehl = std::get_if<Seitenaufruf>(&*botschaft))
        return "befehl " + befehl->name + " " + befehl->args;
    switch (std::get<Seitenvorgang>(*botschaft)) {
        case Seitenvorgang::verbergen:
            return "fenster verbergen";
        case Seitenvorgang::schliessen:
            return "fenster schliessen";
        case Seitenvorgang::fokussieren:
            return "fenster fokussieren";
        case Seitenvorgang::ziehen:
            return "fenster ziehen";
        case Seitenvorgang::bereit:
            return "fenster bereit";
    }
    return "?";
}

TEST(Seitenbotschaft, EachFormOfTheContractAndWhatIsRefused) {
    struct Fall {
        const char* text;
        const char* erwartet;
    };
    const Fall faelle[] = {
        {R"({"art":"befehl","name":"bausteine_liste","args":"{\"gruppe\":\"a\"}"})",
         R"(befehl bausteine_liste {"gruppe":"a"})"},
        // The page may pass the text of any JSON value; what it means is the command's business.
        {R"({"art":"befehl","name":"x","args":"null"})", "befehl x null"},
        {R"({"art":"befehl","name":"x"})", "befehl x {}"},
        // A host's own members beside the contract's do not change the reading.
        {R"({"art":"befehl","fenster":"haupt","nr":3,"name":"x","args":"[]"})", "befehl x []"},
        {R"({"art":"befehl","name":"x","args":{}})", "fehler malformed message"},
        {R"({"art":"befehl","args":"{}"})", "fehler malformed message"},
        {R"({"art":"befehl","name":7})", "fehler malformed message"},
        {R"({"art":"fenster","vorgang":"verbergen"})", "fenster verbergen"},
        {R"({"art":"fenster","vorgang":"schliessen"})", "fenster schliessen"},
        {R"({"art":"fenster","vorgang":"fokussieren"})", "fenster fokussieren"},
        {R"({"art":"fenster","vorgang":"ziehen"})", "fenster ziehen"},
        {R"({"art":"fenster","vorgang":"bereit"})", "fenster bereit"},
        {R"({"art":"fenster","vorgang":"Schliessen"})", "fehler unknown window operation Schliessen"},
        {R"({"art":"fenster","vorgang":""})", "fehler unknown window operation "},
        {R"({"art":"fenster"})", "fehler malformed message"},
        {R"({"art":"fenster","vorgang":true})", "fehler malformed message"},
        {R"({"art":"ereignis","name":"x"})", "fehler malformed message"},
        {R"({"name":"x"})", "fehler malformed message"},
        {R"(["befehl","x"])", "fehler malformed message"},
        {R"("befehl")", "fehler malformed message"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.text);
        EXPECT_EQ(gelesen(fall.text), fall.erwartet);
    }
}

}  // namespace
}  // namespace kerbo::app
