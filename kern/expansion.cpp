// Expansion works on the parsed segments of each content; text runs merge into one step, and the caret
// marks are kept as positions so their Left presses are counted once, on the final text.
#include "kern/expansion.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "kern/sprache.hpp"
#include "kern/unicode.hpp"

namespace kerbo::kern {
namespace {

// Left presses needed to cross the text inserted after the mark. A CR LF line break is crossed by one
// press, also when its two halves come from different steps.
std::size_t zeichen_nach(const std::vector<Schritt>& schritte, const Marke& marke) {
    std::size_t zahl = 0;
    char vorher = 0;
    for (std::size_t i = marke.schritt; i < schritte.size(); ++i) {
        const auto* text = std::get_if<teil::Text>(&schritte[i]);
        if (text == nullptr) continue;
        std::string_view rest = text->text;
        if (i == marke.schritt) rest.remove_prefix(std::min(marke.versatz, rest.size()));
        for (const char zeichen : rest) {
            const bool folgebyte = (static_cast<unsigned char>(zeichen) & 0xC0) == 0x80;
            if (!folgebyte && !(zeichen == '\n' && vorher == '\r')) ++zahl;
            vorher = zeichen;
        }
    }
    return zahl;
}

void schreibmarke_zaehlen(Plan& plan) {
    std::optional<std::size_t> c;
    std::optional<std::size_t> d;
    if (plan.schreibmarke) c = zeichen_nach(plan.schritte, *plan.schreibmarke);
    if (plan.auswahlende) d = zeichen_nach(plan.schritte, *plan.auswahlende);
    if (c && d) {
        plan.links = std::min(*c, *d);
        plan.auswahl = std::max(*c, *d) - plan.links;
    } else {
        plan.links = c.value_or(0);
        plan.auswahl = d.value_or(0);
    }
}

// The position right after everything added so far.
Marke ende(const std::vector<Schritt>& schritte) {
    if (!schritte.empty())
        if (const auto* text = std::get_if<teil::Text>(&schritte.back()))
            return {schritte.size() - 1, text->text.size()};
    return {schritte.size(), 0};
}

bool abgewaehlt(std::string_view wert) {
    const std::string klein = unicode::klein(unicode::trimmen(wert));
    return klein.empty() || klein == "false" || klein == "0";
}

// Builds the plan; optional sections are evaluated per content, and a section switched off drops everything in it,
// embeddings included, without a look-up.
class Planbau {
  public:
    struct Ebene {
        std::vector<std::string_view> offen;  // the labels of the open sections, innermost last
        std::size_t ueberspringen = 0;        // how many of them lie inside a section switched off; 0: none
    };

    Planbau(const Makroumgebung& umgebung, Durchlauf& durchlauf) : umgebung_(umgebung), durchlauf_(durchlauf) {}

    void operator()(Ebene& ebene, const teil::OptionalAnfang& anfang) {
        ebene.offen.push_back(anfang.bezeichnung);
        if (ebene.ueberspringen > 0) {
            ++ebene.ueberspringen;
        } else if (const auto wert = umgebung_.werte.find(anfang.bezeichnung);
                   wert != umgebung_.werte.end() && abgewaehlt(wert->second)) {
            ebene.ueberspringen = 1;
        }
    }
    void operator()(Ebene& ebene, const teil::OptionalEnde&) {
        if (ebene.offen.empty()) return;
        ebene.offen.pop_back();
        if (ebene.ueberspringen > 0) --ebene.ueberspringen;
    }
    // Every other kind, unless it is being skipped.
    template <typename Art>
    Gangergebnis operator()(Ebene& ebene, const Art& teil) {
        if (ebene.ueberspringen > 0) return {};
        return anwenden(teil);
    }

    bool folgen(const Ebene& ebene, const teil::Einbettung&) const { return ebene.ueberspringen == 0; }
    void eintreten(const teil::Einbettung& einbettung) { plan_.eingebettet.push_back(einbettung.name); }
    Gangergebnis fehlt(const Ebene&, const teil::Einbettung& einbettung, MakrofehlerArt art) const {
        return std::unexpected(Makrofehler{art, einbettung.name});
    }
    Gangergebnis abschliessen(const Ebene& ebene) const {
        if (ebene.offen.empty()) return {};
        return std::unexpected(Makrofehler{MakrofehlerArt::OptionalOffen, std::string(ebene.offen.back())});
    }

    Plan fertig() && {
        if (!schreibmarke_gilt_) {
            plan_.schreibmarke.reset();
            plan_.auswahlende.reset();
        }
        schreibmarke_zaehlen(plan_);
        return std::move(plan_);
    }

  private:
    Gangergebnis anwenden(const teil::Text& text) {
        text_anfuegen(text.text);
        return {};
    }
    // What a macro inserts counts against the bound on embedded text.
    Gangergebnis anwenden(const teil::Zwischenablage&) { return einfuegen(umgebung_.zwischenablage); }
    Gangergebnis anwenden(const teil::DatumZeit& datum) {
        return einfuegen(datum_einsetzen(datum, umgebung_.jetzt, umgebung_.sprache));
    }
    Gangergebnis anwenden(const teil::Feld& feld) {
        const auto wert = umgebung_.werte.find(feld.feld.name);
        return einfuegen(wert != umgebung_.werte.end() ? wert->second : feld.feld.vorgabe);
    }
    Gangergebnis anwenden(const teil::Taste& taste) {
        if (plan_.schreibmarke || plan_.auswahlende) schreibmarke_gilt_ = false;
        plan_.schritte.emplace_back(taste);
        return {};
    }
    Gangergebnis anwenden(const teil::Pause& pause) {
        plan_.schritte.emplace_back(pause);
        return {};
    }
    Gangergebnis anwenden(const teil::Schreibmarke&) {
        if (!plan_.schreibmarke) plan_.schreibmarke = ende(plan_.schritte);
        return {};
    }
    Gangergebnis anwenden(const teil::Auswahlende&) {
        if (!plan_.auswahlende) plan_.auswahlende = ende(plan_.schritte);
        return {};
    }

    Gangergebnis einfuegen(std::string_view text) {
        if (auto gezaehlt = durchlauf_.eingefuegt(text.size()); !gezaehlt) return gezaehlt;
        text_anfuegen(text);
        return {};
    }

    void text_anfuegen(std::string_view text) {
        if (text.empty()) return;
        std::vector<Schritt>& schritte = plan_.schritte;
        if (!schritte.empty())
            if (auto* letzter = std::get_if<teil::Text>(&schritte.back())) {
                letzter->text += text;
                return;
            }
        schritte.emplace_back(teil::Text{std::string(text)});
    }

    const Makroumgebung& umgebung_;
    Durchlauf& durchlauf_;
    Plan plan_;
    bool schreibmarke_gilt_ = true;  // cleared by a key after a mark
};

// Every field and every optional section of every content the walk reaches, the first of each name; embeddings
// that cannot be walked are passed over.
class Feldsammlung {
  public:
    struct Ebene {};

    void operator()(Ebene&, const teil::Feld& feld) {
        if (namen_.insert(feld.feld.name).second) felder_.push_back(feld.feld);
    }
    void operator()(Ebene&, const teil::OptionalAnfang& anfang) {
        if (namen_.insert(anfang.bezeichnung).second)
            felder_.push_back(Feld{anfang.bezeichnung, FeldArt::optional, "1", {}});
    }
    void operator()(Ebene&, const teil::Text&) {}
    void operator()(Ebene&, const teil::Taste&) {}
    void operator()(Ebene&, const teil::Zwischenablage&) {}
    void operator()(Ebene&, const teil::Schreibmarke&) {}
    void operator()(Ebene&, const teil::Auswahlende&) {}
    void operator()(Ebene&, const teil::Pause&) {}
    void operator()(Ebene&, const teil::DatumZeit&) {}
    void operator()(Ebene&, const teil::OptionalEnde&) {}

    bool folgen(const Ebene&, const teil::Einbettung&) const { return true; }
    void eintreten(const teil::Einbettung&) {}
    Gangergebnis fehlt(const Ebene&, const teil::Einbettung&, MakrofehlerArt) const { return {}; }
    Gangergebnis abschliessen(const Ebene&) const { return {}; }

    std::vector<Feld> fertig() && { return std::move(felder_); }

  private:
    std::vector<Feld> felder_;
    std::set<std::string, std::less<>> namen_;
};

// Upper-cases a text step piece by piece between the marks that stand in it, so each mark keeps its place.
void gross_mit_marken(std::string& text, std::size_t index, std::array<std::optional<Marke>*, 2> marken) {
    std::vector<Marke*> hier;
    for (std::optional<Marke>* marke : marken)
        if (*marke && (*marke)->schritt == index) hier.push_back(&**marke);
    std::sort(hier.begin(), hier.end(), [](const Marke* a, const Marke* b) { return a->versatz < b->versatz; });
    std::string neu;
    std::size_t von = 0;
    for (Marke* marke : hier) {
        const std::size_t bis = std::min(marke->versatz, text.size());
        neu += unicode::gross(std::string_view(text).substr(von, bis - von));
        von = bis;
        marke->versatz = neu.size();
    }
    neu += unicode::gross(std::string_view(text).substr(von));
    text = std::move(neu);
}

}  // namespace

std::string datum_einsetzen(const teil::DatumZeit& datum, Datumzeit jetzt, std::string_view sprache) {
    return datum_formatieren(versatz_anwenden(jetzt, datum.versatz), datum.format, sprache);
}

std::expected<Plan, Makrofehler> plan_erstellen(std::string_view inhalt, std::optional<std::string_view> kuerzel,
                                                const Makroumgebung& umgebung) {
    Durchlauf durchlauf(umgebung.nachschlagen, kuerzel);
    Planbau bau(umgebung, durchlauf);
    if (auto ergebnis = durchlauf.gehen(inhalt, bau); !ergebnis) return std::unexpected(std::move(ergebnis.error()));
    return std::move(bau).fertig();
}

std::expected<std::vector<Feld>, Makrofehler> felder_sammeln(std::string_view inhalt,
                                                             std::optional<std::string_view> kuerzel,
                                                             const Nachschlagen& nachschlagen) {
    Feldsammlung sammlung;
    Durchlauf durchlauf(nachschlagen, kuerzel);
    if (auto ergebnis = durchlauf.gehen(inhalt, sammlung); !ergebnis)
        return std::unexpected(std::move(ergebnis.error()));
    return std::move(sammlung).fertig();
}

std::u32string buchstaben_sammeln(std::string_view getippt) {
    std::u32string buchstaben;
    for (const char32_t zeichen : unicode::dekodieren_ersetzend(getippt))
        if (unicode::ist_alphabetisch(zeichen)) buchstaben.push_back(zeichen);
    return buchstaben;
}

std::string schreibung_angleichen(std::string_view getippt, std::string_view text) {
    const std::u32string buchstaben = buchstaben_sammeln(getippt);
    if (buchstaben.empty()) return std::string(text);
    if (buchstaben.size() >= 2 && std::all_of(buchstaben.begin(), buchstaben.end(), unicode::ist_grossbuchstabe))
        return unicode::gross(text);
    if (!unicode::ist_grossbuchstabe(buchstaben.front()) || text.empty()) return std::string(text);
    std::size_t erstes = 0;
    unicode::naechstes_zeichen(text, erstes);
    return unicode::gross(text.substr(0, erstes)) + std::string(text.substr(erstes));
}

void schreibung_im_plan_angleichen(Plan& plan, std::string_view getippt) {
    if (schreibung_angleichen(getippt, "ab") == "AB") {
        for (std::size_t i = 0; i < plan.schritte.size(); ++i)
            if (auto* text = std::get_if<teil::Text>(&plan.schritte[i]))
                gross_mit_marken(text->text, i, {&plan.schreibmarke, &plan.auswahlende});
    } else if (!plan.schritte.empty()) {
        if (auto* text = std::get_if<teil::Text>(&plan.schritte.front())) {
            std::string neu = schreibung_angleichen(getippt, text->text);
            // Only the first character can change, so a mark behind it moves by the change in length.
            for (std::optional<Marke>* marke : {&plan.schreibmarke, &plan.auswahlende})
                if (*marke && (*marke)->schritt == 0 && (*marke)->versatz > 0)
                    (*marke)->versatz = (*marke)->versatz + neu.size() - text->text.size();
            text->text = std::move(neu);
        }
    }
    schreibmarke_zaehlen(plan);
}

std::string makrofehler_text(const Makrofehler& fehler, std::string_view sprache) {
    switch (fehler.art) {
        case MakrofehlerArt::Schleife:
            return uebersetzen_in(sprache, "macro.loop", {{"name", fehler.name}});
        case MakrofehlerArt::Tiefe:
            return uebersetzen_in(sprache, "macro.depth",
                                  {{"name", fehler.name}, {"max", std::to_string(laengste_kette)}});
        case MakrofehlerArt::Unbekannt:
            return uebersetzen_in(sprache, "macro.unknown_snippet", {{"name", fehler.name}});
        case MakrofehlerArt::OptionalOffen:
            return uebersetzen_in(sprache, "macro.optional_open", {{"name", fehler.name}});
    }
    return uebersetzen_in(sprache, "macro.unknown_snippet", {{"name", fehler.name}});
}

std::string makrofehler_makro(const Makrofehler& fehler) {
    const std::string_view makro = fehler.art == MakrofehlerArt::OptionalOffen ? "optional" : "snippet";
    return "{" + std::string(makro) + ":" + fehler.name + "}";
}

}  // namespace kerbo::kern
