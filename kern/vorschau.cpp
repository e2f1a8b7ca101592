// Builds the preview steps; nothing is evaluated beyond dates and the lookup of embedded snippets.
#include "kern/vorschau.hpp"

#include <utility>

#include "kern/durchlauf.hpp"

namespace kerbo::kern {
namespace {

// One step per segment of every content in place; an embedding that cannot be walked is shown by its name.
class Vorschaubau {
  public:
    struct Ebene {};

    Vorschaubau(Datumzeit jetzt, std::string_view sprache) : jetzt_(jetzt), sprache_(sprache) {}

    void operator()(Ebene&, const teil::Text& text) { teile_.push_back({"text", text.text}); }
    void operator()(Ebene&, const teil::Taste& taste) {
        teile_.push_back({"key", std::string(tastennamen.at(taste.code))});
    }
    void operator()(Ebene&, const teil::Zwischenablage&) { teile_.push_back({"clipboard", ""}); }
    void operator()(Ebene&, const teil::Schreibmarke&) { teile_.push_back({"cursor", ""}); }
    void operator()(Ebene&, const teil::Auswahlende&) { teile_.push_back({"select", ""}); }
    void operator()(Ebene&, const teil::Pause& pause) {
        teile_.push_back({"delay", std::to_string(pause.millisekunden)});
    }
    void operator()(Ebene&, const teil::DatumZeit& datum) {
        teile_.push_back({"filled", datum_einsetzen(datum, jetzt_, sprache_)});
    }
    void operator()(Ebene&, const teil::Feld& feld) { teile_.push_back({"field", feld.feld.name}); }
    void operator()(Ebene&, const teil::OptionalAnfang& anfang) { teile_.push_back({"optional", anfang.bezeichnung}); }
    void operator()(Ebene&, const teil::OptionalEnde&) { teile_.push_back({"optional-end", ""}); }

    bool folgen(const Ebene&, const teil::Einbettung&) const { return true; }
    void eintreten(const teil::Einbettung&) {}
    Gangergebnis fehlt(const Ebene&, const teil::Einbettung& einbettung, MakrofehlerArt) {
        teile_.push_back({"snippet-missing", einbettung.name});
        return {};
    }
    Gangergebnis abschliessen(const Ebene&) const { return {}; }

    std::vector<VorschauTeil> fertig() && { return std::move(teile_); }

  private:
    Datumzeit jetzt_;
    std::string_view sprache_;
    std::vector<VorschauTeil> teile_;
};

}  // namespace

std::vector<VorschauTeil> vorschau_erstellen(std::string_view inhalt, std::optional<std::string_view> kuerzel,
                                             Datumzeit jetzt, std::string_view sprache,
                                             const Nachschlagen& nachschlagen) {
    Vorschaubau bau(jetzt, sprache);
    Durchlauf durchlauf(nachschlagen, kuerzel);
    (void)durchlauf.gehen(inhalt, bau);
    return std::move(bau).fertig();
}

}  // namespace kerbo::kern
