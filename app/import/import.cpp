// The CSV reader as one pass over the bytes, the macro conversion, and the preview that the import writes from.
#include "app/import/import.hpp"

#include <cerrno>
#include <system_error>
#include <utility>

#include "kern/bausteine.hpp"
#include "kern/betriebsfehler.hpp"
#include "kern/dateien.hpp"
#include "kern/html.hpp"
#include "kern/sprache.hpp"
#include "kern/umschreiben.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;

std::string ersetzend(std::string_view bytes) {
    if (kern::unicode::ist_gueltig(bytes)) return std::string(bytes);
    return kern::unicode::kodieren(kern::unicode::dekodieren_ersetzend(bytes));
}

bool gleich_ohne_gross_klein(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto klein = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (klein(a[i]) != klein(b[i])) return false;
    }
    return true;
}

// Rules that apply to whole records: the header, the empty rows, the three columns kept.
class Zeilensammler {
  public:
    void datensatz(std::vector<std::string>& felder) {
        const bool erster = std::exchange(erster_, false);
        if (erster && felder.size() >= 2 && gleich_ohne_gross_klein(felder[0], "abbreviation") &&
            gleich_ohne_gross_klein(felder[1], "snippet")) {
            return;
        }
        if (felder[0].empty() && (felder.size() < 2 || felder[1].empty())) return;
        CsvZeile zeile;
        zeile.kuerzel = std::move(felder[0]);
        if (felder.size() > 1) zeile.inhalt = std::move(felder[1]);
        if (felder.size() > 2) zeile.bezeichnung = std::move(felder[2]);
        zeilen_.push_back(std::move(zeile));
    }
    std::vector<CsvZeile> nehmen() { return std::move(zeilen_); }

  private:
    bool erster_ = true;
    std::vector<CsvZeile> zeilen_;
};

void alle_ersetzen(std::string& text, std::string_view alt, std::string_view neu) {
    std::string ergebnis;
    std::size_t von = 0;
    std::size_t treffer = text.find(alt);
    if (treffer == std::string::npos) return;
    ergebnis.reserve(text.size());
    while (treffer != std::string::npos) {
        ergebnis.append(text, von, treffer - von).append(neu);
        von = treffer + alt.size();
        treffer = text.find(alt, von);
    }
    ergebnis.append(text, von, std::string::npos);
    text = std::move(ergebnis);
}

// A replaced reference ends in "}" and the name holds no "%", so no new reference can arise before the point where
// the search goes on: going on from there finds what searching again from the start would.
void verweise_umwandeln(std::string& text) {
    constexpr std::string_view anfang = "%snippet:";
    std::string ergebnis;
    std::size_t von = 0;
    while (true) {
        const std::size_t verweis = text.find(anfang, von);
        if (verweis == std::string::npos) break;
        const std::size_t ende = text.find('%', verweis + anfang.size());
        if (ende == std::string::npos) break;
        ergebnis.append(text, von, verweis - von).append("{snippet:");
        ergebnis.append(text, verweis + anfang.size(), ende - verweis - anfang.size()).push_back('}');
        von = ende + 1;
    }
    if (von == 0) return;
    ergebnis.append(text, von, std::string::npos);
    text = std::move(ergebnis);
}

// The group of a file: its name without the last extension, as text, trimmed, without leading dots, no folder
// separators; "Import" when nothing usable is left.
std::string gruppe_aus_datei(const fs::path& pfad) {
    const std::string stamm = ersetzend(pfad.stem().native());
    std::string gruppe(kern::unicode::trimmen(stamm));
    gruppe.erase(0, gruppe.find_first_not_of('.'));
    for (char& zeichen : gruppe) {
        if (zeichen == '/' || zeichen == '\\') zeichen = '-';
    }
    if (!kern::name_einfach_gueltig(gruppe)) return std::string(import_gruppe_ersatz);
    return gruppe;
}

std::string unlesbar(const std::string& fehler) {
    return kern::uebersetzen("import.unreadable", {{"error", fehler}});
}

// The preview of one file with the paths its entries go to.
struct Plan {
    ImportDatei datei;
    fs::path gruppenordner;
    std::vector<fs::path> ziele;  // one per entry
};

Plan planen(const fs::path& basis, std::string_view datei, BelegtePfade& belegt) {
    Plan plan;
    plan.datei.datei = std::string(datei);
    // A NUL would cut the path short at the system call, so that another file would be read.
    if (datei.find('\0') != std::string_view::npos) {
        plan.datei.gruppe = std::string(import_gruppe_ersatz);
        plan.datei.fehler = unlesbar(kern::betriebsfehler_text(EINVAL));
        return plan;
    }
    const fs::path pfad = kern::pfad_aus_utf8(datei);
    plan.datei.gruppe = gruppe_aus_datei(pfad);

    auto bytes = kern::datei_lesen(pfad);
    if (!bytes) {
        plan.datei.fehler = unlesbar(bytes.error());
        return plan;
    }
    std::string text = ersetzend(*bytes);
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    std::size_t vorne = 0;
    while (std::string_view(text).substr(vorne).starts_with(bom)) vorne += bom.size();
    text.erase(0, vorne);

    auto zeilen = csv_einlesen(text);
    if (!zeilen) {
        plan.datei.fehler = std::move(zeilen.error());
        return plan;
    }

    plan.gruppenordner = basis / kern::pfad_aus_utf8(plan.datei.gruppe);
    plan.datei.eintraege.reserve(zeilen->size());
    plan.ziele.reserve(zeilen->size());
    for (CsvZeile& zeile : *zeilen) {
        ImportEintrag eintrag;
        const std::string_view bezeichnung = kern::unicode::trimmen(zeile.bezeichnung);
        eintrag.titel = bezeichnung.empty() ? zeile.kuerzel : std::string(bezeichnung);
        const std::string stamm = kern::dateiname_aus_titel(eintrag.titel);
        fs::path ziel = belegt.nehmen(plan.gruppenordner, stamm);
        eintrag.status = ziel.filename().native() == stamm + ".md" ? import_neu : import_umbenannt;
        Umwandlung umgewandelt = makros_umwandeln(zeile.inhalt);
        eintrag.inhalt = std::move(umgewandelt.inhalt);
        eintrag.hinweis = std::move(umgewandelt.hinweis);
        eintrag.ziel = kern::relativer_pfad(basis, ziel);
        eintrag.kuerzel = std::move(zeile.kuerzel);
        plan.datei.eintraege.push_back(std::move(eintrag));
        plan.ziele.push_back(std::move(ziel));
    }
    return plan;
}

}  // namespace

std::expected<std::vector<CsvZeile>, std::string> csv_einlesen(std::string_view text) {
    enum class Zustand { feldanfang, offen, zitat, nach_zitat };
    Zustand zustand = Zustand::feldanfang;
    Zeilensammler sammler;
    std::vector<std::string> felder;
    std::string feld;
    bool begonnen = false;  // the record holds a field or a character
    std::size_t zeile = 1;
    std::size_t zitat_zeile = 1;

    const auto feld_ende = [&] {
        felder.push_back(std::move(feld));
        feld.clear();
        zustand = Zustand::feldanfang;
    };
    const auto satz_ende = [&] {
        if (begonnen) {
            feld_ende();
            sammler.datensatz(felder);
        }
        felder.clear();
        begonnen = false;
        zustand = Zustand::feldanfang;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char zeichen = text[i];
        const bool zeilenende = zeichen == '\n' || zeichen == '\r';
        // CRLF is one line end: its LF counts it.
        if (zeilenende && (zeichen == '\n' || i + 1 >= text.size() || text[i + 1] != '\n')) ++zeile;
        switch (zustand) {
            case Zustand::zitat:
                if (zeichen == '"') {
                    zustand = Zustand::nach_zitat;
                } else {
                    feld.push_back(zeichen);
                }
                continue;
            case Zustand::nach_zitat:
                if (zeichen == '"') {
                    feld.push_back('"');
                    zustand = Zustand::zitat;
                    continue;
                }
                break;
            case Zustand::feldanfang:
                if (zeichen == '"') {
                    zustand = Zustand::zitat;
                    zitat_zeile = zeile;
                    begonnen = true;
                    continue;
                }
                break;
            case Zustand::offen:
                break;
        }
        if (zeichen == ',') {
            begonnen = true;
            feld_ende();
        } else if (zeilenende) {
            if (zeichen == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
                ++zeile;
            }
            satz_ende();
        } else {
            begonnen = true;
            feld.push_back(zeichen);
            zustand = Zustand::offen;
        }
    }
    if (zustand == Zustand::zitat) {
        const std::string grund = "quoted field opened in line " + std::to_string(zitat_zeile) + " is never closed";
        return std::unexpected(kern::uebersetzen("import.csv", {{"error", grund}}));
    }
    satz_ende();
    return sammler.nehmen();
}

Umwandlung makros_umwandeln(std::string_view inhalt) {
    std::string text = kern::html_zu_text(inhalt);
    alle_ersetzen(text, "{", "{{");
    alle_ersetzen(text, "}", "}}");
    constexpr std::pair<std::string_view, std::string_view> ersetzungen[] = {
        {"%clipboard", "{clipboard}"}, {"%pasteboard", "{clipboard}"},
        {"%key:enter%", "{enter}"},    {"%key:return%", "{enter}"},
        {"%key:tab%", "{tab}"},        {"%key:esc%", "{esc}"},
        {"%key:escape%", "{esc}"},     {"%|", "{cursor}"},
    };
    for (const auto& [alt, neu] : ersetzungen) alle_ersetzen(text, alt, neu);
    verweise_umwandeln(text);
    Umwandlung ergebnis;
    if (text.find('%') != std::string::npos) ergebnis.hinweis = kern::uebersetzen("import.percent");
    ergebnis.inhalt = std::move(text);
    return ergebnis;
}

fs::path BelegtePfade::nehmen(const fs::path& ordner, std::string_view stamm) {
    std::string schluessel = (ordner / std::string(stamm)).native();
    std::uint64_t& nummer = weiter_[schluessel];
    if (nummer == 0) nummer = 1;
    for (;; ++nummer) {
        const std::string name =
            nummer == 1 ? std::string(stamm) + ".md" : std::string(stamm) + "-" + std::to_string(nummer) + ".md";
        fs::path kandidat = ordner / name;
        if (pfade_.contains(kandidat.native())) continue;
        std::error_code fehler;
        if (fs::exists(fs::symlink_status(kandidat, fehler))) continue;
        pfade_.insert(kandidat.native());
        ++nummer;
        return kandidat;
    }
}

ImportDatei import_lesen(const fs::path& basis, std::string_view datei, BelegtePfade& belegt) {
    return planen(basis, datei, belegt).datei;
}

ImportErgebnis import_schreiben(const fs::path& basis, std::span<const std::string> dateien) {
    BelegtePfade belegt;
    std::vector<Plan> plaene;
    plaene.reserve(dateien.size());
    for (const std::string& datei : dateien) plaene.push_back(planen(basis, datei, belegt));

    ImportErgebnis ergebnis;
    for (const Plan& plan : plaene) {
        if (plan.datei.fehler) {
            ergebnis.fehler.push_back(plan.datei.datei + ": " + *plan.datei.fehler);
            continue;
        }
        std::error_code fehler;
        fs::create_directories(plan.gruppenordner, fehler);
        if (fehler) {
            ergebnis.fehler.push_back("Gruppe " + plan.datei.gruppe + ": " + kern::betriebsfehler_text(fehler));
            continue;
        }
        for (std::size_t i = 0; i < plan.ziele.size(); ++i) {
            const ImportEintrag& eintrag = plan.datei.eintraege[i];
            // An empty abbreviation is written as none.
            const std::string text = kern::neuer_baustein_text(eintrag.titel, eintrag.kuerzel, true, eintrag.inhalt);
            // Created exclusively: a file that appeared under this name since the preview stays untouched.
            if (auto angelegt = kern::datei_anlegen(plan.ziele[i], text, kern::Anlegen::exklusiv); !angelegt) {
                ergebnis.fehler.push_back(eintrag.ziel + ": " + kern::betriebsfehler_text(angelegt.error()));
                continue;
            }
            ++ergebnis.angelegt;
            if (eintrag.status == import_umbenannt) ++ergebnis.umbenannt;
        }
    }
    return ergebnis;
}

}  // namespace kerbo::app
