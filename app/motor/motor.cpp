// The insertion run. Its waits are fixed: 2 ms after every batch of keys, the paste interval (warten_ms) between a
// paste and the next paste, key or restore, 30 ms before the caret moves and 250 ms after bringing a window back.
#include "app/motor/motor.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <expected>
#include <utility>
#include <variant>

#include "app/speicher/protokoll.hpp"
#include "kern/datum.hpp"
#include "kern/sprache.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

using std::chrono::milliseconds;

constexpr std::uint16_t taste_ruecktaste = 8;
constexpr std::uint16_t taste_v = 86;
constexpr std::uint16_t taste_strg = 17;
constexpr std::uint16_t taste_umschalt = 16;
constexpr std::uint16_t taste_links = 37;

constexpr milliseconds nach_senden{2};
constexpr milliseconds vor_schreibmarke{30};
constexpr milliseconds nach_fenster{250};
constexpr milliseconds modifier_frist{1000};
constexpr milliseconds modifier_abfrage{10};

// The plan's key codes 0 to 7: enter, return, tab, esc, left, right, up, down.
constexpr std::array<std::uint16_t, 8> tastentabelle = {13, 13, 9, 27, 37, 39, 38, 40};

// Left and right Shift, Ctrl, Alt, and both Win keys: what the user may still hold when a run starts.
struct Modifier {
    std::uint16_t taste;
    bool erweitert;  // the right-hand Ctrl and Alt and the Win keys are extended keys on the keyboard
};
constexpr std::array<Modifier, 8> modifier_tasten = {{
    {160, false},
    {161, false},
    {162, false},
    {163, true},
    {164, false},
    {165, true},
    {91, true},
    {92, true},
}};

bool pfeiltaste(std::uint16_t taste) {
    return taste >= 37 && taste <= 40;
}

std::string programmzeile(std::string_view anfang, std::string_view titel, std::string_view programm) {
    std::string zeile(anfang);
    zeile += protokollfeld(titel);
    zeile += " programm=";
    zeile += protokollfeld(programm);
    return zeile;
}

// The run's hold on the desktop: the insertion lock from the first key or clipboard access, and the modifiers
// the user held, released before the run's keys and pressed again after the last one as far as the user still
// holds them.
class Desktopzugriff {
  public:
    Desktopzugriff(Motorumgebung& umgebung, std::unique_lock<std::mutex>& sperre)
        : umgebung_(umgebung), sperre_(sperre) {}
    ~Desktopzugriff() {
        try {
            abschliessen();
        } catch (...) {
            // Only a desktop that is failing already throws here, and a destructor must not.
        }
    }
    Desktopzugriff(const Desktopzugriff&) = delete;
    Desktopzugriff& operator=(const Desktopzugriff&) = delete;

    void sperren() {
        if (!sperre_.owns_lock()) sperre_.lock();
    }
    void freigeben() {
        abschliessen();
        if (sperre_.owns_lock()) sperre_.unlock();
    }

    // Before the first Backspace, once the user had time to let go of the modifiers: false when the user typed or
    // clicked meanwhile, which then stands where the Backspaces would erase.
    bool loeschen_erlaubt(const Dazwischengetippt& dazwischen) {
        sperren();
        modifier_loesen();
        return !dazwischen || !dazwischen();
    }

    void taste(std::uint16_t taste, bool mit_modifier = false, std::uint16_t modifier = 0, std::size_t anschlaege = 1) {
        sperren();
        modifier_loesen();
        gesendet_ = true;
        tasten_eingaben(*umgebung_.platz.tasten, *umgebung_.platz.uhr, taste, mit_modifier, modifier, anschlaege);
    }

    // Only what the user still holds goes down again: a modifier let go of during the run stays up.
    void modifier_zurueckgeben() {
        if (geloest_.empty()) return;
        std::vector<plattform::Tastensatz> saetze;
        for (const Modifier& m : geloest_)
            if (umgebung_.platz.tastenlage->gehalten(m.taste))
                saetze.push_back({.taste = m.taste, .erweitert = m.erweitert, .extra = plattform::eingabemarke});
        geloest_.clear();
        if (!saetze.empty()) senden(saetze);
    }

  private:
    // A Shift still held from typing a "?" would turn Backspace into Shift+Backspace, Ctrl+V into Ctrl+Shift+V
    // and Left into a selection. Before the first key the user gets time to let go; a modifier pressed later
    // during the run is let go of before the next key.
    void modifier_loesen() {
        plattform::Uhr& uhr = *umgebung_.platz.uhr;
        if (!geprueft_) {
            geprueft_ = true;
            const auto frist = uhr.jetzt() + modifier_frist;
            while (irgendeiner_gehalten() && uhr.jetzt() < frist) uhr.schlafen(modifier_abfrage);
        }
        std::vector<plattform::Tastensatz> saetze;
        for (const Modifier& m : modifier_tasten) {
            if (!umgebung_.platz.tastenlage->gedrueckt(m.taste)) continue;
            if (std::ranges::find(geloest_, m.taste, &Modifier::taste) == geloest_.end()) geloest_.push_back(m);
            saetze.push_back(
                {.taste = m.taste, .losgelassen = true, .erweitert = m.erweitert, .extra = plattform::eingabemarke});
        }
        if (!saetze.empty()) senden(saetze);
    }
    bool irgendeiner_gehalten() {
        for (const Modifier& m : modifier_tasten)
            if (umgebung_.platz.tastenlage->gedrueckt(m.taste)) return true;
        return false;
    }
    void senden(const std::vector<plattform::Tastensatz>& saetze) {
        gesendet_ = true;
        umgebung_.platz.tasten->senden(saetze);
        umgebung_.platz.uhr->schlafen(nach_senden);
    }
    void abschliessen() {
        modifier_zurueckgeben();
        if (!gesendet_) return;
        gesendet_ = false;
        umgebung_.platz.tasten->lauf_beendet();
    }

    Motorumgebung& umgebung_;
    std::unique_lock<std::mutex>& sperre_;
    bool geprueft_ = false;
    bool gesendet_ = false;
    std::vector<Modifier> geloest_;
};

// The first key of the run that the keyboard layout cannot send; none when all can.
std::optional<std::uint16_t> fehlende_taste(plattform::Tasten& tasten, const kern::Plan& plan, bool loeschen) {
    std::vector<std::uint16_t> noetig;
    if (loeschen) noetig.push_back(taste_ruecktaste);
    for (const kern::Schritt& schritt : plan.schritte) {
        if (std::holds_alternative<kern::teil::Text>(schritt)) {
            noetig.push_back(taste_strg);
            noetig.push_back(taste_v);
        } else if (const auto* taste = std::get_if<kern::teil::Taste>(&schritt)) {
            noetig.push_back(tastentabelle.at(taste->code));
        }
    }
    if (plan.links != 0 || plan.auswahl != 0) noetig.push_back(taste_links);
    if (plan.auswahl != 0) noetig.push_back(taste_umschalt);
    for (const std::uint16_t taste : noetig)
        if (!tasten.erreichbar(taste)) return taste;
    return std::nullopt;
}

void einsetzen(Motorumgebung& umgebung, const Kern& kern, const kern::Baustein& baustein, Quelle quelle,
               std::size_t zu_loeschen, Einsatzkontext kontext, const Hinweisruf& hinweis, const Eingaberuf& eingabe,
               const Dazwischengetippt& dazwischen, std::unique_lock<std::mutex>& sperre) {
    plattform::Uhr& uhr = *umgebung.platz.uhr;
    plattform::Zwischenablage& zwischenablage = *umgebung.platz.zwischenablage;

    const std::optional<Vordergrundprogramm> vorn = vordergrund_programm(umgebung);
    const std::string programm = vorn ? vorn->name : std::string();
    const std::optional<std::uint32_t> pid = vorn ? std::optional(vorn->pid) : std::nullopt;
    protokoll_schreiben(programmzeile("erkannt titel=", baustein.titel, programm) +
                        " quelle=" + std::string(quelle_text(quelle)));
    Abschlusswache wache(baustein.titel, programm);
    Desktopzugriff desktop(umgebung, sperre);

    const kern::Nachschlagen nachschlagen = [&kern](std::string_view name) -> std::optional<std::string> {
        std::optional<kern::Baustein> gefunden = kern.baustein_nach_kuerzel(name);
        if (!gefunden) return std::nullopt;
        return std::move(gefunden->inhalt);
    };
    const std::optional<std::string_view> kuerzel =
        baustein.kuerzel ? std::optional<std::string_view>(*baustein.kuerzel) : std::nullopt;
    const bool loeschen = quelle == Quelle::kuerzel && zu_loeschen > 0;
    // Where the user's input went is unknown (a key may have erased, moved the caret or been taken by a dead key),
    // so no count of Backspaces fits: the abbreviation and the input stay as they are.
    const auto loeschen_verwehrt = [&] {
        if (desktop.loeschen_erlaubt(dazwischen)) return false;
        wache.grund = "benutzereingabe";
        return true;
    };

    if (quelle != Quelle::eingabe) {
        // Embeddings past the bounds of one walk end the collection with the depth error; the expansion below
        // meets the same error and reports it.
        auto gesammelt = kern::felder_sammeln(baustein.inhalt, kuerzel, nachschlagen);
        std::vector<kern::Feld> felder = gesammelt ? std::move(*gesammelt) : std::vector<kern::Feld>{};
        if (!felder.empty()) {
            if (loeschen) {
                if (loeschen_verwehrt()) return;
                for (std::size_t i = 0; i < zu_loeschen; ++i) desktop.taste(taste_ruecktaste);
            }
            desktop.freigeben();
            wache.fertig = true;
            protokoll_schreiben(programmzeile("hinweis eingabe titel=", baustein.titel, programm) +
                                " felder=" + std::to_string(felder.size()));
            if (eingabe) eingabe(Eingabeanfrage{baustein, std::move(felder), std::move(kontext), pid});
            return;
        }
    }

    const std::uint64_t warten_ms = kern.einstellungen().warten_ms;
    const milliseconds warten{warten_ms};
    const auto anfang = uhr.jetzt();

    desktop.sperren();
    const std::optional<GesicherteZwischenablage> gesichert = zwischenablage_lesen(zwischenablage, uhr);
    if (!gesichert) {
        // Without the user's clipboard saved, pasting would lose it: leave the abbreviation standing.
        wache.grund = "zwischenablage";
        return;
    }
    const std::uint64_t pruefwert_vorher = zwischenablage_pruefwert(*gesichert);

    kern::Makroumgebung makroumgebung{
        .nachschlagen = nachschlagen,
        .zwischenablage = zwischenablage_text(*gesichert).value_or(std::string()),
        .sprache = std::string(kern::aktuelle_sprache()),
        .werte = std::move(kontext.werte),
        .jetzt = kern::lokale_zeit(uhr.systemzeit()),
    };
    std::expected<kern::Plan, kern::Makrofehler> ergebnis =
        kern::plan_erstellen(baustein.inhalt, kuerzel, makroumgebung);
    if (!ergebnis) {
        const kern::Makrofehler& fehler = ergebnis.error();
        const std::string makro = kern::makrofehler_makro(fehler);
        desktop.freigeben();
        wache.fertig = true;
        protokoll_schreiben(programmzeile("hinweis makrofehler titel=", baustein.titel, programm) + " makro=" +
                            protokollfeld(makro) + " fehler=" + protokollfeld(kern::makrofehler_text(fehler, "de")));
        if (hinweis)
            hinweis(AusloesungHinweis{"makrofehler", baustein.titel, makro,
                                      kern::makrofehler_text(fehler, makroumgebung.sprache)});
        return;
    }
    kern::Plan& plan = *ergebnis;

    if (baustein.schreibung == kern::Schreibung::adaptive && kontext.getippt)
        kern::schreibung_im_plan_angleichen(plan, *kontext.getippt);

    if (kontext.trennzeichen) {
        std::string zeichen;
        kern::unicode::anhaengen(zeichen, *kontext.trennzeichen);
        if (!plan.schritte.empty() && std::holds_alternative<kern::teil::Text>(plan.schritte.back()))
            std::get<kern::teil::Text>(plan.schritte.back()).text += zeichen;
        else
            plan.schritte.emplace_back(kern::teil::Text{std::move(zeichen)});
        if (plan.links != 0 || plan.auswahl != 0) ++plan.links;
    }

    // A key the layout cannot send would leave the abbreviation erased and the text missing: leave it standing.
    if (fehlende_taste(*umgebung.platz.tasten, plan, loeschen)) {
        wache.grund = "tastenbelegung";
        return;
    }

    // All in one batch: the paste follows the erased abbreviation by one pause instead of one per character.
    if (loeschen) {
        if (loeschen_verwehrt()) return;
        desktop.taste(taste_ruecktaste, false, 0, zu_loeschen);
    }

    std::optional<std::chrono::steady_clock::time_point> letzte_einfuegung;
    const auto einfuegeabstand = [&] {
        if (!letzte_einfuegung) return;
        const auto vergangen = uhr.jetzt() - *letzte_einfuegung;
        if (vergangen < warten) uhr.schlafen(std::chrono::duration_cast<milliseconds>(warten - vergangen));
    };
    for (const kern::Schritt& schritt : plan.schritte) {
        if (const auto* text = std::get_if<kern::teil::Text>(&schritt)) {
            einfuegeabstand();
            if (!zwischenablage_setzen_ausgenommen(zwischenablage, uhr, text->text)) {
                // Ctrl+V would paste whatever the clipboard holds now: stop, and give the user's clipboard back.
                desktop.modifier_zurueckgeben();
                zwischenablage_wiederherstellen(zwischenablage, uhr, *gesichert);
                wache.grund = "zwischenablage";
                return;
            }
            desktop.taste(taste_v, true, taste_strg);
            letzte_einfuegung = uhr.jetzt();
        } else if (const auto* taste = std::get_if<kern::teil::Taste>(&schritt)) {
            einfuegeabstand();
            desktop.taste(tastentabelle.at(taste->code));
        } else {
            uhr.schlafen(milliseconds(std::get<kern::teil::Pause>(schritt).millisekunden));
        }
    }

    if (plan.links != 0 || plan.auswahl != 0) {
        einfuegeabstand();
        uhr.schlafen(vor_schreibmarke);
        for (std::size_t i = 0; i < plan.links; ++i) desktop.taste(taste_links);
        for (std::size_t i = 0; i < plan.auswahl; ++i) desktop.taste(taste_links, true, taste_umschalt);
    }
    desktop.modifier_zurueckgeben();

    const auto millis_seit_anfang = [&] {
        return std::chrono::duration_cast<milliseconds>(uhr.jetzt() - anfang).count();
    };
    const auto gesendet = millis_seit_anfang();
    if (letzte_einfuegung) {
        uhr.schlafen(warten);
        zwischenablage_wiederherstellen(zwischenablage, uhr, *gesichert);
    }
    const auto fertig = millis_seit_anfang();
    const bool gleich =
        zwischenablage_pruefwert(zwischenablage_lesen(zwischenablage, uhr).value_or(GesicherteZwischenablage{})) ==
        pruefwert_vorher;

    std::string eingebettet;
    if (!plan.eingebettet.empty()) {
        eingebettet = " eingebettet=[";
        const std::vector<std::string> titel = kern.eingebettete_titel(plan.eingebettet);
        for (std::size_t i = 0; i < titel.size(); ++i) {
            if (i > 0) eingebettet += ", ";
            eingebettet += protokollfeld(titel[i]);
        }
        eingebettet += "]";
    }

    wache.fertig = true;
    protokoll_schreiben(programmzeile("ausgeloest titel=", baustein.titel, programm) + eingebettet +
                        " quelle=" + std::string(quelle_text(quelle)) + " gesendet_ms=" + std::to_string(gesendet) +
                        " fertig_ms=" + std::to_string(fertig) + " warten_ms=" + std::to_string(warten_ms) +
                        " zwischenablage_gleich=" + (gleich ? "ja" : "nein"));
}

// Both one-shot threads: bring the program back, give it time to take the focus, insert. The lock is taken
// first, so a typed abbreviation cannot land in between.
void nach_vorn_und_einsetzen(const std::shared_ptr<Motorumgebung>& umgebung, const std::shared_ptr<Kern>& kern,
                             const kern::Baustein& baustein, Quelle quelle, std::optional<std::uint32_t> pid,
                             Einsatzkontext kontext, const Hinweisruf& hinweis, const Eingaberuf& eingabe) {
    try {
        std::unique_lock sperre(umgebung->einsatzsperre);
        if (pid) fenster_nach_vorn(*umgebung, *pid);
        umgebung->platz.uhr->schlafen(nach_fenster);
        einsetzen(*umgebung, *kern, baustein, quelle, 0, std::move(kontext), hinweis, eingabe, {}, sperre);
    } catch (...) {
        // The run's guard has logged the failure; this thread has nobody else to tell, and must not take the
        // process down with it.
    }
}

}  // namespace

std::string_view quelle_text(Quelle quelle) {
    switch (quelle) {
        case Quelle::kuerzel:
            return "kuerzel";
        case Quelle::suche:
            return "suche";
        case Quelle::eingabe:
            return "eingabe";
    }
    return "kuerzel";
}

std::optional<Vordergrundprogramm> vordergrund_programm(Motorumgebung& umgebung) {
    return vordergrund_programm(*umgebung.platz.fenster, umgebung.fenstercache);
}

bool fenster_nach_vorn(Motorumgebung& umgebung, std::uint32_t pid) {
    return fenster_nach_vorn(*umgebung.platz.fenster, umgebung.fenstercache, pid);
}

Abschlusswache::Abschlusswache(std::string titel_, std::string programm_)
    : titel(std::move(titel_)), programm(std::move(programm_)), ausnahmen_(std::uncaught_exceptions()) {}

Abschlusswache::~Abschlusswache() {
    if (fertig) return;
    try {
        const bool absturz = std::uncaught_exceptions() > ausnahmen_;
        protokoll_schreiben("hinweis ohne_abschluss grund=" + (absturz ? std::string("absturz") : grund) +
                            " titel=" + protokollfeld(titel) + " programm=" + protokollfeld(programm));
    } catch (...) {
        // Logging never reports.
    }
}

void tasten_eingaben(plattform::Tasten& tasten, plattform::Uhr& uhr, std::uint16_t taste, bool mit_modifier,
                     std::uint16_t modifier, std::size_t anschlaege) {
    const auto satz = [](std::uint16_t t, bool losgelassen) {
        return plattform::Tastensatz{
            .taste = t, .losgelassen = losgelassen, .erweitert = pfeiltaste(t), .extra = plattform::eingabemarke};
    };
    std::vector<plattform::Tastensatz> saetze;
    for (std::size_t i = 0; i < anschlaege; ++i) {
        if (mit_modifier) saetze.push_back(satz(modifier, false));
        saetze.push_back(satz(taste, false));
        saetze.push_back(satz(taste, true));
        if (mit_modifier) saetze.push_back(satz(modifier, true));
    }
    tasten.senden(saetze);
    uhr.schlafen(nach_senden);
}

void baustein_einsetzen(Motorumgebung& umgebung, const Kern& kern, const kern::Baustein& baustein, Quelle quelle,
                        std::size_t zu_loeschen, Einsatzkontext kontext, const Hinweisruf& hinweis,
                        const Eingaberuf& eingabe, const Dazwischengetippt& dazwischen) {
    std::unique_lock sperre(umgebung.einsatzsperre, std::defer_lock);
    einsetzen(umgebung, kern, baustein, quelle, zu_loeschen, std::move(kontext), hinweis, eingabe, dazwischen, sperre);
}

void einsetzen_nach_suche(std::shared_ptr<Motorumgebung> umgebung, std::shared_ptr<Kern> kern, kern::Baustein baustein,
                          std::optional<std::uint32_t> pid, Hinweisruf hinweis, Eingaberuf eingabe) {
    nach_vorn_und_einsetzen(umgebung, kern, baustein, Quelle::suche, pid, Einsatzkontext{}, hinweis, eingabe);
}

void einsetzen_nach_eingabe(std::shared_ptr<Motorumgebung> umgebung, std::shared_ptr<Kern> kern, Eingabeanfrage anfrage,
                            Hinweisruf hinweis, Eingaberuf eingabe) {
    nach_vorn_und_einsetzen(umgebung, kern, anfrage.baustein, Quelle::eingabe, anfrage.pid, std::move(anfrage.kontext),
                            hinweis, eingabe);
}

}  // namespace kerbo::app
