// The readers of the service's sync answers: one table of answer texts with what each reads as, or the service
// error "antwort" that an unreadable answer becomes.
#include "app/konto/dienst/saetze.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>

#include "app/konto/dienst/fehler.hpp"

namespace kerbo::app {
namespace {

enum class Art { seite, fassung, gespeichert };

using Ergebnis = std::variant<std::monostate, Seite, Fassung, Gespeichert>;  // monostate: does not read

struct Fall {
    Art art;
    std::string text;
    Ergebnis erwartet;
};

// What the client hands the readers: the parsed body, or null for an empty or non-JSON one.
kern::Json antwortwert(const std::string& text) {
    return kern::json_lesen(text).value_or(kern::Json(nullptr));
}

Eintrag knapp(std::int64_t folge, std::string objekt, std::string id, bool geloescht) {
    Eintrag eintrag;
    eintrag.folge = folge;
    eintrag.objekt = std::move(objekt);
    eintrag.id = std::move(id);
    eintrag.geloescht = geloescht;
    return eintrag;
}

Seite seite(std::vector<Eintrag> eintraege, std::int64_t naechste_folge, bool mehr) {
    return Seite{std::move(eintraege), naechste_folge, mehr};
}

TEST(Saetze, AnswerTextsReadAsTheirRecordsOrNotAtAll) {
    const std::string minimal = R"({"folge":1,"objekt":"gruppe","id":"g1","geloescht":false})";
    Eintrag voll = knapp(2, "baustein", "b1", true);
    voll.ordnername = "Briefe";
    voll.gruppe_id = "g1";
    voll.dateiname = "gruss.md";
    voll.nummer = -4;
    voll.pruefwert = "";
    const Fassung fassung{"b1", 3, "p3", "g1", "gruss.md", "Hallo\n"};
    const Fassung ohne_inhalt{"b1", 3, "p3", "g1", "gruss.md", ""};
    const std::string fassung_ohne_inhalt =
        R"({"id":"b1","nummer":3,"pruefwert":"p3","gruppe_id":"g1","dateiname":"gruss.md")";

    const Fall faelle[] = {
        // Seite: order, unknown members, repeated members, numbers.
        {Art::seite, R"({"eintraege":[],"naechste_folge":7,"mehr":false})", seite({}, 7, false)},
        {Art::seite, R"({"mehr":true,"x":{"y":[1,null]},"naechste_folge":-3,"eintraege":[]})", seite({}, -3, true)},
        {Art::seite, R"({"eintraege":[],"naechste_folge":7,"mehr":true,"mehr":false})", seite({}, 7, false)},
        {Art::seite, R"({"eintraege":[],"naechste_folge":9223372036854775807,"mehr":false})",
         seite({}, 9223372036854775807, false)},
        {Art::seite, R"({"eintraege":[],"naechste_folge":-9223372036854775808,"mehr":false})",
         seite({}, std::numeric_limits<std::int64_t>::min(), false)},
        {Art::seite, R"({"eintraege":[],"naechste_folge":-0,"mehr":false})", seite({}, 0, false)},
        {Art::seite, R"({"eintraege":[],"naechste_folge":7})", {}},
        {Art::seite, R"({"eintraege":[],"naechste_folge":7,"mehr":null})", {}},
        {Art::seite, R"({"eintraege":[],"naechste_folge":7,"mehr":"false"})", {}},
        {Art::seite, R"({"eintraege":[],"naechste_folge":5.0,"mehr":false})", {}},
        {Art::seite, R"({"eintraege":[],"naechste_folge":1e3,"mehr":false})", {}},
        {Art::seite, R"({"eintraege":[],"naechste_folge":9223372036854775808,"mehr":false})", {}},
        {Art::seite, R"({"eintraege":[],"naechste_folge":-9223372036854775809,"mehr":false})", {}},
        {Art::seite, R"({"eintraege":[],"naechste_folge":18446744073709551616,"mehr":false})", {}},
        {Art::seite, R"({"eintraege":{},"naechste_folge":7,"mehr":false})", {}},
        {Art::seite, R"({"Eintraege":[],"naechste_folge":7,"mehr":false})", {}},
        {Art::seite, R"([[],7,false])", {}},
        {Art::seite, "", {}},
        {Art::seite, "  \n", {}},
        {Art::seite, "kein json", {}},
        {Art::seite, "null", {}},
        {Art::seite, R"("text")", {}},
        {Art::seite, "5", {}},
        {Art::seite, "true", {}},
        // Eintrag inside a page: the four required members suffice; optional ones may be null.
        {Art::seite, R"({"eintraege":[)" + minimal + R"(],"naechste_folge":2,"mehr":true})",
         seite({knapp(1, "gruppe", "g1", false)}, 2, true)},
        {Art::seite,
         R"({"eintraege":[{"pruefwert":"","nummer":-4,"dateiname":"gruss.md","gruppe_id":"g1","ordnername":"Briefe",)"
         R"("geloescht":true,"id":"b1","objekt":"baustein","folge":2,"neu":{}}],"naechste_folge":3,"mehr":false})",
         seite({voll}, 3, false)},
        {Art::seite,
         R"({"eintraege":[{"folge":1,"objekt":"x","id":"b","geloescht":false,"ordnername":null,"gruppe_id":null,)"
         R"("dateiname":null,"nummer":null,"pruefwert":null}],"naechste_folge":1,"mehr":false})",
         seite({knapp(1, "x", "b", false)}, 1, false)},
        // One bad entry spoils the whole page.
        {Art::seite,
         R"({"eintraege":[)" + minimal +
             R"(,{"folge":2,"objekt":"b","id":"b","geloescht":false,"nummer":3.0}],)"
             R"("naechste_folge":2,"mehr":false})",
         {}},
        {Art::seite,
         R"({"eintraege":[{"folge":2,"objekt":"gruppe","id":"g","geloescht":false,"ordnername":12}],)"
         R"("naechste_folge":2,"mehr":false})",
         {}},
        {Art::seite, R"({"eintraege":[{"folge":1,"objekt":"gruppe","id":"g1"}],"naechste_folge":2,"mehr":false})", {}},
        {Art::seite,
         R"({"eintraege":[{"Folge":1,"objekt":"gruppe","id":"g1","geloescht":false}],)"
         R"("naechste_folge":2,"mehr":false})",
         {}},
        {Art::seite,
         R"({"eintraege":[{"folge":1,"objekt":"gruppe","id":"g1","geloescht":0}],)"
         R"("naechste_folge":2,"mehr":false})",
         {}},
        {Art::seite, R"({"eintraege":[null],"naechste_folge":2,"mehr":false})", {}},
        {Art::seite, R"({"eintraege":[[1,"gruppe","g1",false]],"naechste_folge":2,"mehr":false})", {}},
        // Fassung: "inhalt" may be missing, never null.
        {Art::fassung, fassung_ohne_inhalt + R"(,"inhalt":"Hallo\n","mehr":1})", fassung},
        {Art::fassung, fassung_ohne_inhalt + "}", ohne_inhalt},
        {Art::fassung, fassung_ohne_inhalt + R"(,"inhalt":null})", {}},
        {Art::fassung, fassung_ohne_inhalt + R"(,"inhalt":5})", {}},
        {Art::fassung, R"({"id":"b1","nummer":3,"pruefwert":"p3","gruppe_id":"g1"})", {}},
        {Art::fassung, R"({"id":"b1","nummer":"3","pruefwert":"p3","gruppe_id":"g1","dateiname":"d.md"})", {}},
        {Art::fassung, R"({"id":null,"nummer":3,"pruefwert":"p3","gruppe_id":"g1","dateiname":"d.md"})", {}},
        // Gespeichert.
        {Art::gespeichert, R"({"pruefwert":"p","nummer":12,"aktuell":{}})", Gespeichert{12, "p"}},
        {Art::gespeichert, R"({"nummer":12})", {}},
        {Art::gespeichert, R"({"nummer":12.5,"pruefwert":"p"})", {}},
        {Art::gespeichert, "", {}},
    };

    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.text);
        const kern::Json wert = antwortwert(fall.text);
        Ergebnis gelesen;
        DienstFehler fehler{DienstFehler::Netz{}};
        const auto ablegen = [&](auto ergebnis) {
            if (ergebnis)
                gelesen = *ergebnis;
            else
                fehler = ergebnis.error();
        };
        switch (fall.art) {
            case Art::seite:
                ablegen(antwort_gelesen(seite_lesen(wert)));
                break;
            case Art::fassung:
                ablegen(antwort_gelesen(fassung_lesen(wert)));
                break;
            case Art::gespeichert:
                ablegen(antwort_gelesen(gespeichert_lesen(wert)));
                break;
        }
        EXPECT_EQ(gelesen, fall.erwartet);
        if (std::holds_alternative<std::monostate>(fall.erwartet)) {
            EXPECT_EQ(fehler, (DienstFehler{DienstFehler::Dienst{"antwort", 200}}));
            EXPECT_EQ(fehler_code(fehler), "dienst_200_antwort");
        }
    }
}

TEST(Saetze, EntryMemberNamesAreRecognisedByteForByte) {
    struct Name {
        std::string_view text;
        EintragFeld feld;
    };
    const Name namen[] = {
        {"folge", EintragFeld::folge},
        {"objekt", EintragFeld::objekt},
        {"id", EintragFeld::id},
        {"geloescht", EintragFeld::geloescht},
        {"ordnername", EintragFeld::ordnername},
        {"gruppe_id", EintragFeld::gruppe_id},
        {"dateiname", EintragFeld::dateiname},
        {"nummer", EintragFeld::nummer},
        {"pruefwert", EintragFeld::pruefwert},
        {"Folge", EintragFeld::unbekannt},
        {"folge ", EintragFeld::unbekannt},
        {"gelöscht", EintragFeld::unbekannt},
        {"", EintragFeld::unbekannt},
        {std::string_view("id\0", 3), EintragFeld::unbekannt},
        {"inhalt", EintragFeld::unbekannt},
    };
    for (const Name& name : namen) {
        SCOPED_TRACE(std::string(name.text));
        EXPECT_EQ(eintrag_feld_erkennen(name.text), name.feld);
    }
}

}  // namespace
}  // namespace kerbo::app
