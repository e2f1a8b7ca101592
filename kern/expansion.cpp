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

// The chain may hold this many names when an embedding starts, so five levels of contents are expanded.
constexpr std::size_t laengste_kette = 4;
constexpr std::string_view ebenen_text = "5";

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

struct Zustand {
    const Makroumgebung& umgebung;
    Plan plan;
    bool schreibmarke_gilt = true;  // cleared by a key after a mark
};

// The position right after everything added so far.
Marke ende(const std::vector<Schritt>& schritte) {
    if (!schritte.empty())
        if (const auto* text = std::get_if<teil::Text>(&schritte.back()))
            return {schritte.size() - 1, text->text.size()};
    return {schritte.size(), 0};
}

void text_anfuegen(Zustand& zustand, std::string_view text) {
    if (text.empty()) return;
    std::vector<Schritt>& schritte = zustand.plan.schritte;
    if (!schritte.empty())
        if (auto* letzter = std::get_if<teil::Text>(&schritte.back())) {
            letzter->text += text;
            return;
        }
    schritte.emplace_back(teil::Text{std::string(text)});
}

bool abgewaehlt(std::string_view wert) {
    const std::string klein = unicode::klein(unicode::trimmen(wert));
    return klein.empty() || klein == "false" || klein == "0";
}

std::expected<void, Makrofehler> makros_aufloesen(std::string_view inhalt, Zustand& zustand, Kette& kette) {
    const Makroumgebung& umgebung = zustand.umgebung;
    Plan& plan = zustand.plan;
    std::vector<std::string_view> offen;
    std::size_t ueberspringen = 0;
    const std::vector<Teil> teile = makros_zerlegen(inhalt);
    for (const Teil& segment : teile) {
        if (const auto* anfang = std::get_if<teil::OptionalAnfang>(&segment)) {
            offen.push_back(anfang->bezeichnung);
            if (ueberspringen > 0) {
                ++ueberspringen;
            } else if (const auto wert = umgebung.werte.find(anfang->bezeichnung);
                       wert != umgebung.werte.end() && abgewaehlt(wert->second)) {
                ueberspringen = 1;
            }
        } else if (std::holds_alternative<teil::OptionalEnde>(segment)) {
            if (offen.empty()) continue;
            offen.pop_back();
            if (ueberspringen > 0) --ueberspringen;
        } else if (ueberspringen > 0) {
            continue;
        } else if (const auto* text = std::get_if<teil::Text>(&segment)) {
            text_anfuegen(zustand, text->text);
        } else if (std::holds_alternative<teil::Zwischenablage>(segment)) {
            text_anfuegen(zustand, umgebung.zwischenablage);
        } else if (const auto* datum = std::get_if<teil::DatumZeit>(&segment)) {
            text_anfuegen(zustand, datum_einsetzen(*datum, umgebung.jetzt, umgebung.sprache));
        } else if (const auto* feld = std::get_if<teil::Feld>(&segment)) {
            const auto wert = umgebung.werte.find(feld->feld.name);
            text_anfuegen(zustand, wert != umgebung.werte.end() ? wert->second : feld->feld.vorgabe);
        } else if (const auto* taste = std::get_if<teil::Taste>(&segment)) {
            if (plan.schreibmarke || plan.auswahlende) zustand.schreibmarke_gilt = false;
            plan.schritte.emplace_back(*taste);
        } else if (const auto* pause = std::get_if<teil::Pause>(&segment)) {
            plan.schritte.emplace_back(*pause);
        } else if (std::holds_alternative<teil::Schreibmarke>(segment)) {
            if (!plan.schreibmarke) plan.schreibmarke = ende(plan.schritte);
        } else if (std::holds_alternative<teil::Auswahlende>(segment)) {
            if (!plan.auswahlende) plan.auswahlende = ende(plan.schritte);
        } else if (const auto* einbettung = std::get_if<teil::Einbettung>(&segment)) {
            const std::string& name = einbettung->name;
            if (const auto art = einbettung_pruefen(kette, name)) return std::unexpected(Makrofehler{*art, name});
            const std::optional<std::string> eingebettet =
                umgebung.nachschlagen ? umgebung.nachschlagen(name) : std::nullopt;
            if (!eingebettet) return std::unexpected(Makrofehler{MakrofehlerArt::Unbekannt, name});
            plan.eingebettet.push_back(name);
            kette.push_back(name);
            auto ergebnis = makros_aufloesen(*eingebettet, zustand, kette);
            kette.pop_back();
            if (!ergebnis) return ergebnis;
        }
    }
    if (!offen.empty()) return std::unexpected(Makrofehler{MakrofehlerArt::OptionalOffen, std::string(offen.back())});
    return {};
}

Kette kette_beginnen(std::optional<std::string_view> kuerzel) {
    Kette kette;
    if (kuerzel) kette.emplace_back(*kuerzel);
    return kette;
}

void felder_aus_inhalt(std::string_view inhalt, const Nachschlagen& nachschlagen, Kette& kette,
                       std::vector<Feld>& felder, std::set<std::string, std::less<>>& namen) {
    for (const Teil& segment : makros_zerlegen(inhalt)) {
        if (const auto* einbettung = std::get_if<teil::Einbettung>(&segment)) {
            if (einbettung_pruefen(kette, einbettung->name)) continue;
            const std::optional<std::string> eingebettet = nachschlagen ? nachschlagen(einbettung->name) : std::nullopt;
            if (!eingebettet) continue;
            kette.push_back(einbettung->name);
            felder_aus_inhalt(*eingebettet, nachschlagen, kette, felder, namen);
            kette.pop_back();
        } else if (const auto* feld = std::get_if<teil::Feld>(&segment)) {
            if (namen.insert(feld->feld.name).second) felder.push_back(feld->feld);
        } else if (const auto* anfang = std::get_if<teil::OptionalAnfang>(&segment)) {
            if (namen.insert(anfang->bezeichnung).second)
                felder.push_back(Feld{anfang->bezeichnung, FeldArt::optional, "1", {}});
        }
    }
}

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

std::optional<MakrofehlerArt> einbettung_pruefen(const Kette& kette, std::string_view name) {
    if (std::find(kette.begin(), kette.end(), name) != kette.end()) return MakrofehlerArt::Schleife;
    if (kette.size() > laengste_kette) return MakrofehlerArt::Tiefe;
    return std::nullopt;
}

std::string datum_einsetzen(const teil::DatumZeit& datum, Datumzeit jetzt, std::string_view sprache) {
    return datum_formatieren(versatz_anwenden(jetzt, datum.versatz), datum.format, sprache);
}

std::expected<Plan, Makrofehler> plan_erstellen(std::string_view inhalt, std::optional<std::string_view> kuerzel,
                                                const Makroumgebung& umgebung) {
    Zustand zustand{umgebung, {}};
    Kette kette = kette_beginnen(kuerzel);
    if (auto ergebnis = makros_aufloesen(inhalt, zustand, kette); !ergebnis) return std::unexpected(ergebnis.error());
    Plan& plan = zustand.plan;
    if (!zustand.schreibmarke_gilt) {
        plan.schreibmarke.reset();
        plan.auswahlende.reset();
    }
    schreibmarke_zaehlen(plan);
    return std::move(plan);
}

std::vector<Feld> felder_sammeln(std::string_view inhalt, std::optional<std::string_view> kuerzel,
                                 const Nachschlagen& nachschlagen) {
    std::vector<Feld> felder;
    std::set<std::string, std::less<>> namen;
    Kette kette = kette_beginnen(kuerzel);
    felder_aus_inhalt(inhalt, nachschlagen, kette, felder, namen);
    return felder;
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
            return uebersetzen_in(sprache, "macro.depth", {{"name", fehler.name}, {"max", ebenen_text}});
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
