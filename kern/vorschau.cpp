// Builds the preview steps; nothing is evaluated beyond dates and the lookup of embedded snippets.
#include "kern/vorschau.hpp"

#include <variant>

namespace kerbo::kern {
namespace {

struct Vorschauumgebung {
    Datumzeit jetzt;
    std::string_view sprache;
    const Nachschlagen& nachschlagen;
};

void vorschau_teile_sammeln(std::string_view inhalt, const Vorschauumgebung& umgebung, Kette& kette,
                            std::vector<VorschauTeil>& teile) {
    for (const Teil& segment : makros_zerlegen(inhalt)) {
        if (const auto* text = std::get_if<teil::Text>(&segment)) {
            teile.push_back({"text", text->text});
        } else if (const auto* taste = std::get_if<teil::Taste>(&segment)) {
            teile.push_back({"key", std::string(tastennamen.at(taste->code))});
        } else if (std::holds_alternative<teil::Zwischenablage>(segment)) {
            teile.push_back({"clipboard", ""});
        } else if (std::holds_alternative<teil::Schreibmarke>(segment)) {
            teile.push_back({"cursor", ""});
        } else if (std::holds_alternative<teil::Auswahlende>(segment)) {
            teile.push_back({"select", ""});
        } else if (const auto* pause = std::get_if<teil::Pause>(&segment)) {
            teile.push_back({"delay", std::to_string(pause->millisekunden)});
        } else if (const auto* einbettung = std::get_if<teil::Einbettung>(&segment)) {
            const std::string& name = einbettung->name;
            std::optional<std::string> eingebettet;
            if (!einbettung_pruefen(kette, name) && umgebung.nachschlagen) eingebettet = umgebung.nachschlagen(name);
            if (!eingebettet) {
                teile.push_back({"snippet-missing", name});
                continue;
            }
            kette.push_back(name);
            vorschau_teile_sammeln(*eingebettet, umgebung, kette, teile);
            kette.pop_back();
        } else if (const auto* datum = std::get_if<teil::DatumZeit>(&segment)) {
            teile.push_back({"filled", datum_einsetzen(*datum, umgebung.jetzt, umgebung.sprache)});
        } else if (const auto* feld = std::get_if<teil::Feld>(&segment)) {
            teile.push_back({"field", feld->feld.name});
        } else if (const auto* anfang = std::get_if<teil::OptionalAnfang>(&segment)) {
            teile.push_back({"optional", anfang->bezeichnung});
        } else if (std::holds_alternative<teil::OptionalEnde>(segment)) {
            teile.push_back({"optional-end", ""});
        }
    }
}

}  // namespace

std::vector<VorschauTeil> vorschau_erstellen(std::string_view inhalt, std::optional<std::string_view> kuerzel,
                                             Datumzeit jetzt, std::string_view sprache,
                                             const Nachschlagen& nachschlagen) {
    Kette kette;
    if (kuerzel && !kuerzel->empty()) kette.emplace_back(*kuerzel);
    std::vector<VorschauTeil> teile;
    vorschau_teile_sammeln(inhalt, {jetzt, sprache, nachschlagen}, kette, teile);
    return teile;
}

}  // namespace kerbo::kern
