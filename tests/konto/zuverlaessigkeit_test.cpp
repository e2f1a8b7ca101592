// The sync under faults: two devices on one account of the loopback service. Each scenario is swept over every
// request of a device's run, with a fault at that request (a crash, a dropped connection, 500, 429, 401, a logout,
// or the user editing, renaming or deleting a file meanwhile), and over every rename of its files with the power
// cut right after it; each time the device starts again from what is on disk, both devices run twice more, and
// no text may be lost, nothing deleted on the service that no user deleted, the devices and the service must
// agree, and nothing may be written outside the base folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/konto/abgleich/abgleich.hpp"
#include "app/konto/abgleich/ablage.hpp"
#include "app/konto/dienst/abgleichdienst.hpp"
#include "app/konto/konto/anmeldung.hpp"
#include "app/konto/konto/konto.hpp"
#include "app/konto/konto/kontosicht.hpp"
#include "app/konto/konto/lauf.hpp"
#include "app/konto/konto/merkmal.hpp"
#include "kern/dateien.hpp"
#include "kern/namen.hpp"
#include "plattform/sim/welt.hpp"
#include "tests/gemeinsam/kontodienst.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/konto/abgleich/abgleichumgebung.hpp"
#include "tests/konto/dienst/dienstumgebung.hpp"

namespace kerbo::test {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------------------------
// The file steps of a run, as the write primitives tell them.

struct Schritt {
    kern::Dateischritt art;
    fs::path pfad;
    fs::path ziel;
};

std::mutex schritte_sperre;
std::vector<Schritt> schritte;
// The run stops right here, unwinding to the test: nothing after this point reaches the disk or the service, as
// when the process dies.
struct Abbruch {};

// A power cut right after this rename of the run (1 = the first; 0: none).
std::size_t stromschnitt_nach = 0;
std::size_t umbenennungen = 0;
// Steps are recorded only for the run whose order is checked.
bool aufzeichnen = false;

void schritt_aufzeichnen(kern::Dateischritt art, const fs::path& pfad, const fs::path& ziel) {
    if (stromschnitt_nach != 0) {
        if (art == kern::Dateischritt::umbenannt && ++umbenennungen == stromschnitt_nach) throw Abbruch{};
        return;
    }
    std::lock_guard gesperrt(schritte_sperre);
    if (aufzeichnen) schritte.push_back({art, pfad, ziel});
}

// Every rename of a new file follows the flush of that file; every rename reaches the disk through a flush of its
// folder before the sync state that relies on it is saved, and at the latest before the run ends.
std::vector<std::string> schrittfehler(const std::vector<Schritt>& liste) {
    std::vector<std::string> fehler;
    for (std::size_t i = 0; i < liste.size(); ++i) {
        const Schritt& s = liste[i];
        if (s.art != kern::Dateischritt::umbenannt) continue;
        if (s.pfad.extension() == ".neu") {
            const bool gesichert =
                std::any_of(liste.begin(), liste.begin() + static_cast<std::ptrdiff_t>(i), [&](const Schritt& vorher) {
                    return vorher.art == kern::Dateischritt::datei_gesichert && vorher.pfad == s.pfad;
                });
            if (!gesichert) fehler.push_back("umbenannt ohne gesicherte Datei: " + s.pfad.string());
        }
        bool ordner = false;
        for (std::size_t j = i + 1; j < liste.size() && !ordner; ++j) {
            const Schritt& spaeter = liste[j];
            if (spaeter.art == kern::Dateischritt::ordner_gesichert && spaeter.pfad == s.ziel.parent_path()) {
                ordner = true;
            } else if (spaeter.art == kern::Dateischritt::umbenannt && spaeter.ziel.filename() == "abgleich.json" &&
                       s.ziel.filename() != "abgleich.json") {
                break;
            }
        }
        if (!ordner) fehler.push_back("Ordner nicht gesichert nach: " + s.ziel.string());
    }
    return fehler;
}

// ---------------------------------------------------------------------------------------------------------------
// The faults, one at the k-th request of a run.

enum class Stoerart {
    absturz,     // the run stops right after the answer, without saving: a crash
    netz,        // the service applies the request, then the connection drops without an answer
    status500,   // the service answers 500
    status429,   // the service answers 429
    status401,   // the service answers 401: the device is logged out and logs in again
    abmelden,    // the user logs the device out before the request, then logs in again
    bearbeiten,  // the user edits a file before the request
    umbenennen,  // the user renames a file before the request
    loeschen,    // the user deletes a file after the request
};

const char* stoername(Stoerart art) {
    switch (art) {
        case Stoerart::absturz:
            return "absturz";
        case Stoerart::netz:
            return "netz";
        case Stoerart::status500:
            return "500";
        case Stoerart::status429:
            return "429";
        case Stoerart::status401:
            return "401";
        case Stoerart::abmelden:
            return "abmelden";
        case Stoerart::bearbeiten:
            return "bearbeiten";
        case Stoerart::umbenennen:
            return "umbenennen";
        case Stoerart::loeschen:
            return "loeschen";
    }
    return "?";
}

constexpr Stoerart alle_stoerungen[] = {Stoerart::absturz,    Stoerart::netz,       Stoerart::status500,
                                        Stoerart::status429,  Stoerart::status401,  Stoerart::abmelden,
                                        Stoerart::bearbeiten, Stoerart::umbenennen, Stoerart::loeschen};

// What the disturbed client of a run shares with the test: the request to act at, what to do there, and how many
// requests the run made. The action returns true for a crash: the run stops at once.
struct Stoerplan {
    std::size_t k = 0;
    std::function<bool(bool vorher)> eingriff;
    std::size_t anfragen = 0;
};

// The client of a run as the account state hands it to the engine, counting its requests and acting at the k-th.
class Stoerdienst final : public app::Dienst {
  public:
    Stoerdienst(std::unique_ptr<app::Dienst> innen, std::shared_ptr<Stoerplan> plan)
        : innen_(std::move(innen)), plan_(std::move(plan)) {}

  private:
    template <typename F>
    auto anfrage(F&& weiter) {
        const std::size_t nummer = ++plan_->anfragen;
        const bool hier = nummer == plan_->k && plan_->eingriff;
        if (hier && plan_->eingriff(true)) throw Abbruch{};
        auto ergebnis = weiter();
        if (hier && plan_->eingriff(false)) throw Abbruch{};
        return ergebnis;
    }

  public:
    std::expected<app::Ich, app::DienstFehler> ich() override {
        return anfrage([&] { return innen_->ich(); });
    }
    std::expected<app::Seite, app::DienstFehler> seite_holen(std::int64_t seit) override {
        return anfrage([&] { return innen_->seite_holen(seit); });
    }
    std::expected<app::Fassung, app::DienstFehler> fassung_holen(std::string_view id) override {
        return anfrage([&] { return innen_->fassung_holen(id); });
    }
    std::expected<app::Gespeichert, app::DienstFehler> baustein_senden(std::string_view id, std::string_view gruppe_id,
                                                                       std::string_view dateiname,
                                                                       std::optional<std::int64_t> basis_fassung,
                                                                       std::string_view inhalt) override {
        return anfrage([&] { return innen_->baustein_senden(id, gruppe_id, dateiname, basis_fassung, inhalt); });
    }
    std::expected<void, app::DienstFehler> baustein_entfernen(std::string_view id,
                                                              std::int64_t basis_fassung) override {
        return anfrage([&] { return innen_->baustein_entfernen(id, basis_fassung); });
    }
    std::expected<void, app::DienstFehler> gruppe_senden(std::string_view id, std::string_view ordnername) override {
        return anfrage([&] { return innen_->gruppe_senden(id, ordnername); });
    }
    std::expected<void, app::DienstFehler> gruppe_entfernen(std::string_view id) override {
        return anfrage([&] { return innen_->gruppe_entfernen(id); });
    }

  private:
    std::unique_ptr<app::Dienst> innen_;
    std::shared_ptr<Stoerplan> plan_;
};

// Runs the body, a run that is to stop at a crash or power cut: "abgebrochen" when it stopped there; else the
// outcome of the run that went to its end.
std::string abgebrochen(const std::function<std::string()>& koerper) {
    std::string ausgang;
    try {
        ausgang = "zu Ende: " + koerper();
    } catch (const Abbruch&) {
        ausgang = "abgebrochen";
    }
    stromschnitt_nach = 0;
    umbenennungen = 0;
    return ausgang;
}

// ---------------------------------------------------------------------------------------------------------------
// The account, the devices and what the users did.

struct Welt;

// One installation: its base folder, its application folder with the sync state, its credential store and its
// recycle bin, all in a folder of its own.
class Geraet {
  public:
    Geraet(Welt& welt, std::string name);

    const std::string& name() const { return name_; }
    fs::path ordner() const;
    const fs::path& basis() const { return basis_; }
    // The user points the program to another base folder.
    void basis_wechseln(fs::path neu) {
        fs::create_directories(neu);
        basis_ = std::move(neu);
    }
    app::Konto& konto() { return *konto_; }

    // Links the device to the account with a token of its own and a confirmed first sync.
    void verbinden();
    // A new process start: the account state from its file and the credential store.
    void neu_starten();
    // A new device login after the device was logged out.
    void neu_anmelden();

    struct Lauf {
        std::string ausgang;  // "fertig", "unbestaetigt", "wartet", "abgemeldet", or the code of the error
        std::size_t anfragen = 0;
        std::size_t aenderungen = 0;  // requests other than GET the service received
    };
    // One sync run as the worker makes it, with the fault at the k-th request (0: none).
    Lauf laufen(std::size_t k = 0, std::function<bool(bool)> eingriff = {});

    void schreiben(const std::string& relativ, const std::string& text) const {
        fs::create_directories((basis_ / relativ).parent_path());
        ASSERT_TRUE(kern::datei_schreiben(basis_ / relativ, text));
    }
    void umbenennen(const std::string& von, const std::string& nach) const {
        fs::create_directories((basis_ / nach).parent_path());
        fs::rename(basis_ / von, basis_ / nach);
    }
    void loeschen(const std::string& relativ) const { fs::remove(basis_ / relativ); }
    // The snippet files, by relative path, sorted.
    std::vector<std::string> dateien() const;

  private:
    Welt& welt_;
    std::string name_;
    fs::path basis_;
    std::shared_ptr<plattform::sim::Welt> simwelt_ = plattform::sim::Welt::neu();
    std::shared_ptr<Papierkorbaufzeichnung> papierkorb_;
    std::shared_ptr<Stoerplan> plan_ = std::make_shared<Stoerplan>();
    std::shared_ptr<app::Konto> konto_;
};

// The loopback service of one test; every world on it has an account of its own.
struct Dienstplatz {
    Dienstplatz() { proxies_leeren(); }
    Testdienst dienst;
    Kontodienst konten{dienst};
    std::size_t konten_angelegt = 0;
};

struct Welt {
    Welt(Dienstplatz& platz, std::size_t seitengroesse)
        : dienst(platz.dienst),
          konten(platz.konten),
          adresse("anna" + std::to_string(++platz.konten_angelegt) + "@example.org") {
        konten.seitengroesse(seitengroesse);
        konten.konto_anlegen(adresse, "Anna");
    }

    // Every text a user wrote; and the ones a user deleted or replaced by an edit.
    void geschrieben(const std::string& text) { texte.insert(text); }
    void entfernt(const std::string& text) { entfernte.insert(text); }

    Testdienst& dienst;
    Kontodienst& konten;
    const std::string adresse;
    TempOrdner wurzel;
    std::set<std::string> texte;
    std::set<std::string> entfernte;
    bool nebenlaeufig = false;  // edits of one snippet on both sides: a conflict may stay for the user
    // A folder no run may touch any more, with what it held.
    std::optional<std::pair<fs::path, std::string>> unberuehrt;
    Geraet a{*this, "A"};
    Geraet b{*this, "B"};
};

Geraet::Geraet(Welt& welt, std::string name)
    : welt_(welt),
      name_(std::move(name)),
      basis_(welt.wurzel / name_ / "Basis"),
      papierkorb_(std::make_shared<Papierkorbaufzeichnung>(welt.wurzel / name_ / "Papierkorb")) {
    fs::create_directories(basis_);
}

fs::path Geraet::ordner() const {
    return welt_.wurzel / name_;
}

void Geraet::verbinden() {
    const std::string merkmal = welt_.konten.geraet_verbinden(welt_.adresse);
    ASSERT_TRUE(app::MerkmalSpeicher(simwelt_->schluesselbund()).merkmal_speichern(app::merkmal_benutzer, merkmal));
    app::Ablage ablage;
    ablage.konto_adresse = welt_.adresse;
    ablage.bestaetigt = true;
    ablage.basisordner = fs::canonical(basis_).string();
    ASSERT_TRUE(app::ablage_schreiben(ordner() / "Daten", ablage));
    neu_starten();
}

void Geraet::neu_starten() {
    konto_ =
        app::Konto::konto_neu(ordner() / "Daten", app::MerkmalSpeicher(simwelt_->schluesselbund()),
                              app::Kontoumgebung{.dienst = zugang_zu(welt_.dienst),
                                                 .papierkorb = papierkorb_,
                                                 .dienst_huelle = [plan = plan_](std::unique_ptr<app::Dienst> innen) {
                                                     return std::make_unique<Stoerdienst>(std::move(innen), plan);
                                                 }});
}

void Geraet::neu_anmelden() {
    const std::string merkmal = welt_.konten.geraet_verbinden(welt_.adresse);
    ASSERT_TRUE(app::MerkmalSpeicher(simwelt_->schluesselbund()).merkmal_speichern(app::merkmal_benutzer, merkmal));
    konto_->merkmal_setzen(merkmal);
}

std::vector<std::string> Geraet::dateien() const {
    std::vector<std::string> liste;
    std::error_code fehler;
    for (const auto& gruppe : fs::directory_iterator(basis_, fehler)) {
        if (!gruppe.is_directory() || gruppe.path().filename().string().starts_with(".")) continue;
        for (const auto& datei : fs::directory_iterator(gruppe.path(), fehler)) {
            const std::string name = datei.path().filename().string();
            if (datei.is_regular_file() && name.ends_with(".md") && !name.starts_with(".")) {
                liste.push_back(datei.path().lexically_relative(basis_).string());
            }
        }
    }
    std::ranges::sort(liste);
    return liste;
}

Geraet::Lauf Geraet::laufen(std::size_t k, std::function<bool(bool)> eingriff) {
    Lauf lauf;
    *plan_ = Stoerplan{.k = k, .eingriff = std::move(eingriff)};
    const std::size_t vorher = welt_.dienst.anfragen().size();
    const bool angemeldet = konto_->ist_angemeldet();
    app::abgleich_lauf(*konto_, basis_, false);
    const app::Lage lage = konto_->lage();
    if (!angemeldet) {
        lauf.ausgang = "abgemeldet";
    } else if (lage.fehler) {
        lauf.ausgang = *lage.fehler;
    } else if (lage.loeschen_wartet) {
        lauf.ausgang = "wartet";
    } else if (!konto_->ablage_kopieren().bestaetigt) {
        lauf.ausgang = "unbestaetigt";
    } else {
        lauf.ausgang = "fertig";
    }
    lauf.anfragen = plan_->anfragen;
    const auto alle = welt_.dienst.anfragen();
    for (std::size_t i = vorher; i < alle.size(); ++i) lauf.aenderungen += alle[i].methode != "GET" ? 1 : 0;
    return lauf;
}

// ---------------------------------------------------------------------------------------------------------------
// What the checks compare.

// A device's snippets or the service's live ones: "group/file" in comparison form → text; groups alone as
// "group/".
using Bild = std::map<std::string, std::string>;

std::string form(const std::string& name) {
    return kern::name_vergleichsform(name);
}

Bild bild_von(const Geraet& geraet) {
    Bild bild;
    std::error_code fehler;
    for (const auto& gruppe : fs::directory_iterator(geraet.basis(), fehler)) {
        const std::string gname = gruppe.path().filename().string();
        if (!gruppe.is_directory() || gname.starts_with(".")) continue;
        bild[form(gname) + "/"] = "";
    }
    for (const std::string& datei : geraet.dateien()) {
        const fs::path p(datei);
        bild[form(p.parent_path().string()) + "/" + form(p.filename().string())] = datei_inhalt(geraet.basis() / datei);
    }
    return bild;
}

Bild bild_vom_dienst(const Welt& welt) {
    Bild bild;
    const auto gruppen = welt.konten.gruppen(welt.adresse);
    for (const auto& [id, g] : gruppen) {
        if (!g.geloescht) bild[form(g.ordnername) + "/"] = "";
    }
    for (const auto& [id, b] : welt.konten.bausteine(welt.adresse)) {
        if (b.geloescht) continue;
        bild[form(gruppen.at(b.gruppe_id).ordnername) + "/" + form(b.dateiname)] = b.inhalt;
    }
    return bild;
}

std::string bild_text(const Bild& bild) {
    std::string text;
    for (const auto& [pfad, inhalt] : bild)
        text += (text.empty() ? "" : " | ") + pfad + (inhalt.empty() ? "" : "=" + inhalt);
    return text;
}

std::multiset<std::string> texte_von(const Bild& bild) {
    std::multiset<std::string> texte;
    for (const auto& [pfad, inhalt] : bild) {
        if (!pfad.ends_with("/")) texte.insert(inhalt);
    }
    return texte;
}

std::set<std::string> papierkorb_texte(const Geraet& geraet) {
    std::set<std::string> texte;
    std::error_code fehler;
    for (auto it = fs::recursive_directory_iterator(geraet.ordner() / "Papierkorb", fehler);
         !fehler && it != fs::recursive_directory_iterator(); it.increment(fehler)) {
        if (it->is_regular_file()) texte.insert(datei_inhalt(it->path()));
    }
    return texte;
}

// Everything below the world's folder that lies outside the devices' own folders.
std::vector<std::string> fremde_eintraege(const Welt& welt) {
    std::vector<std::string> fremd;
    for (const auto& eintrag : fs::directory_iterator(welt.wurzel.pfad())) {
        const std::string name = eintrag.path().filename().string();
        if (name != "A" && name != "B") {
            fremd.push_back(name);
            continue;
        }
        for (const auto& teil : fs::directory_iterator(eintrag.path())) {
            const std::string t = teil.path().filename().string();
            if (t != "Basis" && t != "Basis2" && t != "Daten" && t != "Papierkorb") fremd.push_back(name + "/" + t);
        }
        std::error_code fehler;
        for (const auto& datei : fs::directory_iterator(eintrag.path() / "Daten", fehler)) {
            const std::string d = datei.path().filename().string();
            if (d != "abgleich.json" && d != "abgleich.json.neu") fremd.push_back(name + "/Daten/" + d);
        }
    }
    return fremd;
}

// Temporary files of the sync's writes left below a base folder.
std::vector<std::string> reste(const Geraet& geraet) {
    std::vector<std::string> liste;
    std::error_code fehler;
    for (auto it = fs::recursive_directory_iterator(geraet.basis(), fehler);
         !fehler && it != fs::recursive_directory_iterator(); it.increment(fehler)) {
        if (it->path().filename().string().ends_with(".neu")) liste.push_back(it->path().string());
    }
    return liste;
}

// ---------------------------------------------------------------------------------------------------------------
// The scenarios.

struct Fall {
    std::string name;
    std::size_t seitengroesse;
    // What the users or another device did since both devices last agreed; device A then runs under the faults.
    std::function<void(Welt&)> aendern;
    // Faults the scenario leaves out, each with its reason below.
    std::vector<Stoerart> ohne = {};
    // How the service makes its check values: from the number, a snippet that only moved changed for the device.
    Kontodienst::Pruefwert pruefwert = Kontodienst::Pruefwert::inhalt;
};

// Both devices have synchronised the groups Notizen (a.md, b.md) and Archiv (c.md).
void grundstand(Welt& welt) {
    welt.konten.gruppe_setzen(welt.adresse, gid(1), "Notizen");
    welt.konten.gruppe_setzen(welt.adresse, gid(2), "Archiv");
    welt.konten.baustein_setzen(welt.adresse, bid(1), gid(1), "a.md", "Text A");
    welt.konten.baustein_setzen(welt.adresse, bid(2), gid(1), "b.md", "Text B");
    welt.konten.baustein_setzen(welt.adresse, bid(3), gid(2), "c.md", "Text C");
    for (const char* text : {"Text A", "Text B", "Text C"}) welt.geschrieben(text);
    welt.a.verbinden();
    welt.b.verbinden();
    for (Geraet* g : {&welt.a, &welt.b}) {
        const Geraet::Lauf lauf = g->laufen();
        ASSERT_EQ(lauf.ausgang, "fertig") << g->name();
    }
    ASSERT_EQ(bild_text(bild_von(welt.a)), bild_text(bild_vom_dienst(welt)));
    ASSERT_EQ(bild_text(bild_von(welt.b)), bild_text(bild_vom_dienst(welt)));
}

void gruppe_dort_umbenannt_hier_bearbeitet(Welt& w) {
    w.b.umbenennen("Archiv", "Briefe");
    EXPECT_EQ(w.b.laufen().ausgang, "fertig");
    w.a.schreiben("Archiv/c.md", "Text C2");
    w.geschrieben("Text C2");
}

void gruppe_hier_umbenannt_dort_bearbeitet(Welt& w) {
    w.b.schreiben("Archiv/c.md", "Text C2");
    w.geschrieben("Text C2");
    EXPECT_EQ(w.b.laufen().ausgang, "fertig");
    w.a.umbenennen("Archiv", "Briefe");
}

// B renames, moves or re-cases Notizen/a.md and syncs while A edits it; with `neuer`, another device then puts a
// new snippet with that id at the old name. With check values from the content the service's snippet only moved,
// and A's edit follows it; with check values from the number both sides changed it: a conflict for the user.
std::function<void(Welt&)> dort_bewegt_hier_bearbeitet(std::string nach, bool nebenlaeufig,
                                                       std::optional<std::string> neuer = std::nullopt) {
    return [nach, nebenlaeufig, neuer](Welt& w) {
        w.b.umbenennen("Notizen/a.md", nach);
        EXPECT_EQ(w.b.laufen().ausgang, "fertig");
        if (neuer) {
            w.konten.baustein_setzen(w.adresse, *neuer, gid(1), "a.md", "Text N");
            w.geschrieben("Text N");
        }
        w.a.schreiben("Notizen/a.md", "Text A2");
        w.geschrieben("Text A2");
        w.entfernt("Text A");
        w.nebenlaeufig = nebenlaeufig;
    };
}

// The same, with A's first run cut by a power failure right after it carried the edited file to the new place
// (its second rename; the first is the state saved after the account was looked up): the faults hit the run that
// finds the file there while the state still records the old place.
std::function<void(Welt&)> nach_stromausfall(const std::string& nach, std::optional<std::string> neuer = std::nullopt) {
    return [nach, neuer](Welt& w) {
        dort_bewegt_hier_bearbeitet(nach, false, neuer)(w);
        EXPECT_EQ(abgebrochen([&w] {
                      stromschnitt_nach = 2;
                      return w.a.laufen().ausgang;
                  }),
                  "abgebrochen");
        EXPECT_FALSE(fs::exists(w.a.basis() / "Notizen/a.md"));
        EXPECT_EQ(datei_inhalt(w.a.basis() / nach), "Text A2");
        w.a.neu_starten();
    };
}

// Every fault but those that end a run part-way: the rows of dort_bewegt_hier_bearbeitet and nach_stromausfall
// are swept with a crash, a lost answer and an error at each request, and a power cut after each rename. The
// user's own changes at each request are swept by the other rows; leaving them out keeps these rows short.
const std::vector<Stoerart> ausser_abbruechen = {Stoerart::status429,  Stoerart::status401,  Stoerart::abmelden,
                                                 Stoerart::bearbeiten, Stoerart::umbenennen, Stoerart::loeschen};

const Fall faelle[] = {
    {"DienstBearbeitet", 1,
     [](Welt& w) {
         w.konten.baustein_setzen(w.adresse, bid(1), gid(1), "a.md", "Text A2");
         w.geschrieben("Text A2");
         w.entfernt("Text A");
     }},
    {"DienstVerschobenUndBearbeitet", 2,
     [](Welt& w) {
         w.konten.baustein_setzen(w.adresse, bid(1), gid(2), "a2.md", "Text A2");
         w.geschrieben("Text A2");
         w.entfernt("Text A");
     }},
    {"LokalVerschoben", 1, [](Welt& w) { w.a.umbenennen("Notizen/a.md", "Archiv/a.md"); }},
    {"LokalVerschobenUndBearbeitet", 2,
     [](Welt& w) {
         w.a.umbenennen("Notizen/a.md", "Archiv/x.md");
         w.a.schreiben("Archiv/x.md", "Text A2");
         w.geschrieben("Text A2");
         w.entfernt("Text A");
     }},
    {"LokalGeloescht", 1,
     [](Welt& w) {
         w.a.loeschen("Notizen/b.md");
         w.entfernt("Text B");
     }},
    {"NeueGruppe", 2,
     [](Welt& w) {
         w.a.schreiben("Projekte/p.md", "Text P");
         w.geschrieben("Text P");
     }},
    {"NurGrossKlein", 1,
     [](Welt& w) {
         w.a.umbenennen("Notizen/a.md", "Notizen/A.md");
         w.a.umbenennen("Archiv", "ARCHIV");
     }},
    {"GleicheNamenAufBeiden", 2,
     [](Welt& w) {
         w.a.schreiben("Neu/x.md", "Text XA");
         w.b.schreiben("neu/X.md", "Text XB");
         w.geschrieben("Text XA");
         w.geschrieben("Text XB");
         w.nebenlaeufig = true;
     }},
    {"GruppeAufDemDienstGeloeschtMitResten", 1,
     [](Welt& w) {
         w.konten.baustein_loeschen(w.adresse, bid(3));
         w.konten.gruppe_loeschen(w.adresse, gid(2));
         w.entfernt("Text C");
         w.a.schreiben("Archiv/rest.md", "Text R");
         w.geschrieben("Text R");
     }},
    {"BeideBearbeitet", 2,
     [](Welt& w) {
         w.a.schreiben("Notizen/a.md", "Text A von A");
         w.b.schreiben("Notizen/a.md", "Text A von B");
         w.geschrieben("Text A von A");
         w.geschrieben("Text A von B");
         w.entfernt("Text A");
         w.nebenlaeufig = true;
     }},
    // The user copies the snippets to another folder, adds one there and points the program to it: until the sync
    // is confirmed for the new folder, a run only looks up the account, and the old folder is never touched again.
    // The disturbed run is then the first sync of the new folder, from nothing.
    {"BasisordnerGewechselt",
     2,
     [](Welt& w) {
         const fs::path alt = w.a.basis();
         const fs::path neu = w.a.ordner() / "Basis2";
         fs::copy(alt, neu, fs::copy_options::recursive);
         w.a.basis_wechseln(neu);
         w.a.schreiben("Notizen/n.md", "Text N");
         w.geschrieben("Text N");
         w.unberuehrt = {alt, baum(alt)};
         const Geraet::Lauf lauf = w.a.laufen();
         EXPECT_EQ(lauf.ausgang, "unbestaetigt");
         EXPECT_EQ(lauf.aenderungen, 0u);
         app::konto_bestaetigen(w.a.konto(), w.a.basis());
     },
     // A first sync from nothing cannot tell a file renamed before it from a new one of the same text: it keeps
     // both, as its preview shows.
     {Stoerart::umbenennen}},
    // B renames the group Archiv and syncs while A edits a snippet in it: the service's move and A's edit meet,
    // and the group that A's snippet belongs to is gone on the service in the same run.
    {"GruppeDortUmbenanntHierBearbeitet", 2, gruppe_dort_umbenannt_hier_bearbeitet, {}, Kontodienst::Pruefwert::nummer},
    // With check values from the content, the service's snippet only moved: A's edit goes along to the new place
    // and replaces the text there.
    {"GruppeDortUmbenanntHierBearbeitetNachInhalt", 2,
     [](Welt& w) {
         gruppe_dort_umbenannt_hier_bearbeitet(w);
         w.entfernt("Text C");
     }},
    // The same, with A's first run behind it: the faults hit A's second run.
    {"GruppeDortUmbenanntHierBearbeitetZweiterLauf",
     2,
     [](Welt& w) {
         gruppe_dort_umbenannt_hier_bearbeitet(w);
         EXPECT_EQ(w.a.laufen().ausgang, "fertig");
     },
     {},
     Kontodienst::Pruefwert::nummer},
    // The service's move meets A's edit while the old group still lives: a conflict that A's account view shows.
    // The old group goes afterwards, in a later change of the feed.
    {"KonfliktGruppeSpaeterGeloescht",
     2,
     [](Welt& w) {
         w.konten.gruppe_setzen(w.adresse, gid(3), "Briefe");
         w.konten.baustein_setzen(w.adresse, bid(3), gid(3), "c.md", "Text C");
         w.a.schreiben("Archiv/c.md", "Text C2");
         w.geschrieben("Text C2");
         EXPECT_EQ(w.a.laufen().ausgang, "fertig");
         EXPECT_EQ(app::konflikt_pfade(w.a.konto().ablage_kopieren()), std::vector<std::string>{"Archiv/c.md"});
         w.konten.gruppe_loeschen(w.adresse, gid(2));
     },
     {},
     Kontodienst::Pruefwert::nummer},
    // The mirror: A renames the group while B edits a snippet in it and syncs first.
    {"GruppeHierUmbenanntDortBearbeitet", 2, gruppe_hier_umbenannt_dort_bearbeitet, {}, Kontodienst::Pruefwert::nummer},
    {"GruppeHierUmbenanntDortBearbeitetNachInhalt", 2, gruppe_hier_umbenannt_dort_bearbeitet},
    // B moves a snippet that A edits meanwhile. A power cut of A's run right after it carried the edited file to
    // the new place leaves the state recording the old place and the file at the new one: the next run must finish
    // the move rather than send the file as a new snippet under the name the service gave the moved one.
    {"DortUmbenanntHierBearbeitet", 2, dort_bewegt_hier_bearbeitet("Notizen/c.md", true), ausser_abbruechen,
     Kontodienst::Pruefwert::nummer},
    {"DortUmbenanntHierBearbeitetNachInhalt", 2, dort_bewegt_hier_bearbeitet("Notizen/c.md", false), ausser_abbruechen},
    {"DortVerschobenHierBearbeitet", 2, dort_bewegt_hier_bearbeitet("Archiv/a.md", true), ausser_abbruechen,
     Kontodienst::Pruefwert::nummer},
    {"DortVerschobenHierBearbeitetNachInhalt", 2, dort_bewegt_hier_bearbeitet("Archiv/a.md", false), ausser_abbruechen},
    {"DortGrossKleinHierBearbeitet", 2, dort_bewegt_hier_bearbeitet("Notizen/A.md", true), ausser_abbruechen,
     Kontodienst::Pruefwert::nummer},
    {"DortGrossKleinHierBearbeitetNachInhalt", 2, dort_bewegt_hier_bearbeitet("Notizen/A.md", false),
     ausser_abbruechen},
    // The new snippet's id comes after the moved one's, so A's run fetches it after the move; or before it, so the
    // pull meets the old name still taken by the snippet that leaves it.
    {"DortUmbenanntUndNeuHierBearbeitet", 2, dort_bewegt_hier_bearbeitet("Notizen/c.md", true, bid(4)),
     ausser_abbruechen, Kontodienst::Pruefwert::nummer},
    {"DortUmbenanntUndNeuHierBearbeitetNachInhalt", 2, dort_bewegt_hier_bearbeitet("Notizen/c.md", false, bid(4)),
     ausser_abbruechen},
    {"DortUmbenanntUndNeuDavorHierBearbeitetNachInhalt", 2, dort_bewegt_hier_bearbeitet("Notizen/c.md", false, bid(0)),
     ausser_abbruechen},
    // The faults on the run after that power cut.
    {"DortUmbenanntHierBearbeitetNachStromausfall", 2, nach_stromausfall("Notizen/c.md"), ausser_abbruechen},
    {"DortVerschobenHierBearbeitetNachStromausfall", 2, nach_stromausfall("Archiv/a.md"), ausser_abbruechen},
    {"DortGrossKleinHierBearbeitetNachStromausfall", 2, nach_stromausfall("Notizen/A.md"), ausser_abbruechen},
    {"DortUmbenanntUndNeuHierBearbeitetNachStromausfall", 2, nach_stromausfall("Notizen/c.md", bid(4)),
     ausser_abbruechen},
};

void PrintTo(const Fall& fall, std::ostream* aus) {
    *aus << fall.name;
}

std::string stand_text(const app::Ablage& ablage) {
    std::string text;
    for (const app::Konflikt& k : ablage.konflikte) text += " konflikt " + kurz(k.id) + ":" + k.dateiname;
    for (const app::Offen& o : ablage.offen) text += " offen " + o.pfad + ":" + o.code;
    return text;
}

class Zuverlaessigkeit : public ::testing::TestWithParam<Fall> {
  protected:
    void SetUp() override {
        // Every run flushes its files and its state to the disk; in a memory file system that costs nothing, so
        // the sweep's hundreds of runs stay quick. The files are as real there as anywhere.
        if (fs::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
        kern::dateischritt_beobachter.store(schritt_aufzeichnen);
    }
    void TearDown() override { kern::dateischritt_beobachter.store(nullptr); }

    Dienstplatz platz;

    // A fresh world in the scenario's state just before device A's run.
    std::unique_ptr<Welt> welt_vorbereiten() {
        platz.konten.pruefwert_art(GetParam().pruefwert);
        auto welt = std::make_unique<Welt>(platz, GetParam().seitengroesse);
        grundstand(*welt);
        if (::testing::Test::HasFatalFailure()) return welt;
        GetParam().aendern(*welt);
        return welt;
    }

    // The user's change at the fault, on device A's first snippet file.
    static std::function<bool(bool)> eingriff(Welt& welt, Stoerart art) {
        Geraet& a = welt.a;
        return [&welt, &a, art](bool vorher) {
            const auto erste = [&a]() -> std::optional<std::string> {
                const auto liste = a.dateien();
                if (liste.empty()) return std::nullopt;
                return liste.front();
            };
            switch (art) {
                case Stoerart::absturz:
                    return !vorher;
                case Stoerart::netz:
                    if (vorher) welt.dienst.stoerung({"", "**", Schliessen::nach_aenderung});
                    return false;
                case Stoerart::status500:
                    if (vorher) welt.dienst.stoerung({"", "**", Antwort::json(500, R"({"fehler":"kaputt"})")});
                    return false;
                case Stoerart::status429:
                    if (vorher) welt.dienst.stoerung({"", "**", Antwort::json(429, R"({"fehler":"zu_viele"})")});
                    return false;
                case Stoerart::status401:
                    if (vorher) {
                        welt.dienst.stoerung({"", "**", Antwort::json(401, R"({"fehler":"nicht_angemeldet"})")});
                    }
                    return false;
                case Stoerart::abmelden:
                    if (vorher) (void)app::abmeldung_ausfuehren(a.konto());
                    return false;
                case Stoerart::bearbeiten:
                    if (const auto datei = erste(); vorher && datei) {
                        const std::string alt = datei_inhalt(a.basis() / *datei);
                        const std::string neu = alt + " bearbeitet";
                        a.schreiben(*datei, neu);
                        welt.geschrieben(neu);
                        welt.entfernt(alt);
                        welt.nebenlaeufig = true;
                    }
                    return false;
                case Stoerart::umbenennen:
                    if (const auto datei = erste(); vorher && datei) {
                        a.umbenennen(*datei, fs::path(*datei).parent_path() / "umbenannt.md");
                        welt.nebenlaeufig = true;
                    }
                    return false;
                case Stoerart::loeschen:
                    if (const auto datei = erste(); !vorher && datei) {
                        welt.entfernt(datei_inhalt(a.basis() / *datei));
                        a.loeschen(*datei);
                        welt.nebenlaeufig = true;
                    }
                    return false;
            }
            return false;
        };
    }

    // After device A's disturbed run: A starts again from disk (and logs in again when it was logged out), both
    // devices run twice, and the checks hold.
    static void nachpruefen(Welt& welt, const Bild& dienst_vorher) {
        welt.a.neu_starten();
        if (!welt.a.konto().ist_angemeldet()) welt.a.neu_anmelden();
        Geraet::Lauf letzte[2];
        for (int runde = 0; runde < 2; ++runde) {
            for (int i = 0; i < 2; ++i) {
                Geraet& g = i == 0 ? welt.a : welt.b;
                letzte[i] = g.laufen();
                EXPECT_EQ(letzte[i].ausgang, "fertig") << g.name() << " Runde " << runde;
            }
        }
        // A third pair of runs changes nothing more: the runs have settled.
        for (int i = 0; i < 2; ++i) {
            Geraet& g = i == 0 ? welt.a : welt.b;
            const Geraet::Lauf ruhig = g.laufen();
            EXPECT_EQ(ruhig.ausgang, "fertig") << g.name();
            EXPECT_EQ(ruhig.aenderungen, 0u) << g.name() << " sendet noch: " << stand_text(g.konto().ablage_kopieren());
        }

        const Bild a = bild_von(welt.a);
        const Bild b = bild_von(welt.b);
        const Bild dienst = bild_vom_dienst(welt);
        const std::multiset<std::string> ta = texte_von(a), tb = texte_von(b), td = texte_von(dienst);
        const std::set<std::string> pa = papierkorb_texte(welt.a), pb = papierkorb_texte(welt.b);

        // No text lost.
        for (const std::string& text : welt.texte) {
            if (welt.entfernte.contains(text)) continue;
            const bool da =
                td.contains(text) || ta.contains(text) || tb.contains(text) || pa.contains(text) || pb.contains(text);
            EXPECT_TRUE(da) << "verloren: " << text;
            // Kept, but only in a recycle bin: reported for the record.
            if (da && !td.contains(text) && !ta.contains(text) && !tb.contains(text)) {
                ::testing::Test::RecordProperty("nur_im_papierkorb", text);
            }
        }
        // Nothing deleted on the service that no user deleted.
        for (const std::string& text : texte_von(dienst_vorher)) {
            if (!welt.entfernte.contains(text)) {
                EXPECT_TRUE(td.contains(text)) << "auf dem Dienst entfernt: " << text;
            }
        }
        // No duplicates.
        for (const auto* texte : {&ta, &tb, &td}) {
            for (const std::string& text : *texte) EXPECT_EQ(texte->count(text), 1u) << "doppelt: " << text;
        }
        // The devices and the service agree; a conflict or a note stays only after concurrent edits.
        const auto& sa = welt.a.konto().ablage_kopieren();
        const auto& sb = welt.b.konto().ablage_kopieren();
        // Every conflict that is kept can be seen and settled in the account view.
        EXPECT_EQ(app::konflikt_pfade(sa).size(), sa.konflikte.size()) << "verborgener Konflikt: A" << stand_text(sa);
        EXPECT_EQ(app::konflikt_pfade(sb).size(), sb.konflikte.size()) << "verborgener Konflikt: B" << stand_text(sb);
        if (!welt.nebenlaeufig) {
            EXPECT_TRUE(sa.konflikte.empty() && sb.konflikte.empty())
                << "Konflikt ohne Anlass: A" << stand_text(sa) << " B" << stand_text(sb);
            EXPECT_TRUE(sa.offen.empty() && sb.offen.empty())
                << "Notiz ohne Anlass: A" << stand_text(sa) << " B" << stand_text(sb);
        }
        if (sa.konflikte.empty() && sb.konflikte.empty()) {
            EXPECT_EQ(bild_text(a), bild_text(dienst)) << "A";
            EXPECT_EQ(bild_text(b), bild_text(dienst)) << "B";
        }
        if (welt.unberuehrt) {
            EXPECT_EQ(baum(welt.unberuehrt->first), welt.unberuehrt->second) << "alter Basisordner";
        }
        // Nothing written elsewhere, and no temporary file left behind.
        EXPECT_EQ(fremde_eintraege(welt), std::vector<std::string>{});
        EXPECT_EQ(reste(welt.a), std::vector<std::string>{});
        EXPECT_EQ(reste(welt.b), std::vector<std::string>{});
    }
};

TEST_P(Zuverlaessigkeit, UeberstehtJedeStoerungBeiJederAnfrage) {
    // The undisturbed run: how many requests and renames it makes, and that its file steps are in order.
    std::size_t anfragen = 0;
    std::size_t umbenannt = 0;
    {
        auto welt = welt_vorbereiten();
        ASSERT_FALSE(HasFatalFailure());
        {
            std::lock_guard gesperrt(schritte_sperre);
            schritte.clear();
            aufzeichnen = true;
        }
        const Bild vorher = bild_vom_dienst(*welt);
        const Geraet::Lauf lauf = welt->a.laufen();
        {
            std::lock_guard gesperrt(schritte_sperre);
            aufzeichnen = false;
        }
        ASSERT_EQ(lauf.ausgang, "fertig");
        anfragen = lauf.anfragen;
        {
            std::lock_guard gesperrt(schritte_sperre);
            EXPECT_EQ(schrittfehler(schritte), std::vector<std::string>{});
            umbenannt = static_cast<std::size_t>(std::ranges::count_if(
                schritte, [](const Schritt& s) { return s.art == kern::Dateischritt::umbenannt; }));
        }
        nachpruefen(*welt, vorher);
    }
    ASSERT_GT(anfragen, 0u);

    for (std::size_t k = 1; k <= anfragen; ++k) {
        for (const Stoerart art : alle_stoerungen) {
            if (std::ranges::find(GetParam().ohne, art) != GetParam().ohne.end()) continue;
            SCOPED_TRACE(std::string(stoername(art)) + " bei Anfrage " + std::to_string(k));
            auto welt = welt_vorbereiten();
            ASSERT_FALSE(HasFatalFailure());
            const Bild vorher = bild_vom_dienst(*welt);
            if (art == Stoerart::absturz) {
                ASSERT_EQ(abgebrochen([&] { return welt->a.laufen(k, eingriff(*welt, art)).ausgang; }), "abgebrochen");
            } else {
                welt->a.laufen(k, eingriff(*welt, art));
            }
            nachpruefen(*welt, vorher);
            if (HasFailure()) return;
        }
    }

    // The power cut right after each rename of the run: the run's process ends there.
    for (std::size_t n = 1; n <= umbenannt; ++n) {
        SCOPED_TRACE("Stromausfall nach Umbenennung " + std::to_string(n));
        auto welt = welt_vorbereiten();
        ASSERT_FALSE(HasFatalFailure());
        const Bild vorher = bild_vom_dienst(*welt);
        ASSERT_EQ(abgebrochen([&] {
                      stromschnitt_nach = n;
                      return welt->a.laufen().ausgang;
                  }),
                  "abgebrochen");

        nachpruefen(*welt, vorher);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Faelle, Zuverlaessigkeit, ::testing::ValuesIn(faelle),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kerbo::test
