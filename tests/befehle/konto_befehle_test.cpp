// The account commands through the dispatcher: a real account state and store, and account operations that the
// test fakes so that they answer, fail, throw or block.
#include "app/befehle/konto_befehle.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/konto/konto/konto.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/protokoll.hpp"
#include "kern/sprache.hpp"
#include "plattform/sim/welt.hpp"
#include "tests/gemeinsam/befehlsumgebung.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {
namespace {

using namespace std::string_literals;
using test::Befehlsumgebung;
using test::TempOrdner;

// How a faked operation ends.
enum class Ende { gut, code, wurf };

struct Kontoaufbau {
    Kontoaufbau() {
        kern::sprache_setzen("de");
        ::setenv("LOCALAPPDATA", (ordner / "lokal").c_str(), 1);
        ordner.datei("konfig/einstellungen.json", R"({"log": true})");
        kern = Kern::kern_anlegen(ordner / "konfig", [this](std::string_view name) -> std::optional<std::string> {
            if (name == "KERBO_BASIS") return basis.native();
            return std::nullopt;
        });
        konto = Konto::konto_neu(ordner / "app", MerkmalSpeicher(welt->schluesselbund()));
        umgebung.app.registrieren(kern);
        umgebung.app.registrieren(konto);
    }
    ~Kontoaufbau() {
        protokoll_schalten(false);
        ::unsetenv("LOCALAPPDATA");
    }
    Kontoaufbau(const Kontoaufbau&) = delete;
    Kontoaufbau& operator=(const Kontoaufbau&) = delete;

    // Every operation notes its call ("name argument …" and the thread it ran on) and ends as `ende` says.
    void faelschen(Ende ende) {
        auto v = std::make_shared<Kontovorgaenge>();
        const auto wert = [this, ende](std::string aufruf, kern::Json json) -> Kontovorgaenge::Wert {
            notieren(std::move(aufruf));
            if (ende == Ende::wurf) throw std::runtime_error("kaputt");
            if (ende == Ende::code) return std::unexpected("netz"s);
            return json;
        };
        const auto erfolg = [this, ende](std::string aufruf) -> Kontovorgaenge::Erfolg {
            notieren(std::move(aufruf));
            if (ende == Ende::wurf) throw 7;
            if (ende == Ende::code) return std::unexpected("ziel_belegt"s);
            return {};
        };
        const auto schlicht = [this, ende](std::string aufruf) {
            notieren(std::move(aufruf));
            if (ende == Ende::wurf) throw std::runtime_error("kaputt");
        };
        v->sicht = [this, ende](Konto&) {
            notieren("sicht");
            if (ende == Ende::wurf) throw std::runtime_error("kaputt");
            return kern::Json{{"angemeldet", false}};
        };
        v->bestaetigen = [this, ende](Konto&, const std::filesystem::path& basis) {
            notieren("bestaetigen " + basis.native());
            if (ende == Ende::wurf) throw std::runtime_error("kaputt");
        };
        v->abgleichen = [schlicht](Konto&) { schlicht("abgleichen"); };
        v->loeschen_bestaetigen = [schlicht](Konto&) { schlicht("loeschen_bestaetigen"); };
        v->anmeldung_abbrechen = [schlicht](Konto&) { schlicht("anmeldung_abbrechen"); };
        v->anmeldung_beginnen = [wert](const std::shared_ptr<Konto>&, std::string_view name) {
            return wert("anmeldung_beginnen " + std::string(name),
                        {{"benutzercode", "WXYZ-1234"}, {"rest_sek", 600}, {"ausgang", nullptr}});
        };
        v->abmeldung_ausfuehren = [erfolg](Konto&) { return erfolg("abmeldung_ausfuehren"); };
        v->vorschau_holen = [wert](Konto&, const std::filesystem::path& basis) {
            return wert("vorschau_holen " + basis.native(),
                        {{"vom_server", 1}, {"hochladen", 2}, {"gleich", 3}, {"kollisionen", {"g/a.md"}}});
        };
        v->konflikt_ansicht_bauen = [wert](Konto&, const std::filesystem::path& basis, const std::string& pfad) {
            return wert("konflikt_ansicht_bauen " + basis.native() + " " + pfad, {{"lokal", "A"}, {"server", "B"}});
        };
        v->konflikt_entscheiden = [erfolg](Konto&, const std::filesystem::path& basis, const std::string& pfad,
                                           Wahl wahl) {
            return erfolg("konflikt_entscheiden " + basis.native() + " " + pfad + " " + std::string(wahl_text(wahl)));
        };
        umgebung.app.registrieren(v);
    }

    std::vector<std::string> aufrufe_nehmen() {
        std::lock_guard sperre(sperre_);
        return std::exchange(aufrufe_, {});
    }
    std::vector<std::thread::id> faeden() {
        std::lock_guard sperre(sperre_);
        return faeden_;
    }

    TempOrdner ordner;
    std::filesystem::path basis = ordner / "basis";
    std::shared_ptr<plattform::sim::Welt> welt = plattform::sim::Welt::neu();
    std::shared_ptr<Kern> kern;
    std::shared_ptr<Konto> konto;
    Befehlsumgebung umgebung;

  private:
    void notieren(std::string aufruf) {
        std::lock_guard sperre(sperre_);
        aufrufe_.push_back(std::move(aufruf));
        faeden_.push_back(std::this_thread::get_id());
    }
    std::mutex sperre_;
    std::vector<std::string> aufrufe_;
    std::vector<std::thread::id> faeden_;
};

std::string argumentfehler(std::string_view argument, std::string_view befehl, std::string_view grund) {
    return "!invalid args `" + std::string(argument) + "` for command `" + std::string(befehl) +
           "`: " + std::string(grund);
}

TEST(Kontobefehle, EachCommandCallsItsOperationAndAnswersItsResult) {
    struct Fall {
        std::string_view befehl;
        std::string nutzlast;
        Ende ende;
        std::string antwort;
        bool gerufen = true;  // the operation ran
    };
    const std::string wahl_fehler = argumentfehler(
        "wahl", "konto_konflikt_loesen", "unknown variant `keine`, expected one of `meine`, `server`, `beide`");
    const Fall faelle[] = {
        {"konto_sicht", "{}", Ende::gut, R"(={"angemeldet":false})"},
        {"konto_sicht", "{}", Ende::wurf, "!intern"},
        {"konto_abgleichen", "{}", Ende::gut, "=null"},
        {"konto_loeschen_bestaetigen", "{}", Ende::gut, "=null"},
        {"konto_anmeldung_abbrechen", "{}", Ende::gut, "=null"},
        {"konto_bestaetigen", "{}", Ende::gut, "=null"},
        {"konto_bestaetigen", "{}", Ende::wurf, "!intern"},
        {"konto_anmelden", "{}", Ende::gut, R"(={"benutzercode":"WXYZ-1234","rest_sek":600,"ausgang":null})"},
        {"konto_anmelden", "{}", Ende::code, "!netz"},
        {"konto_anmelden", "{}", Ende::wurf, "!intern"},
        {"konto_abmelden", "{}", Ende::gut, "=null"},
        {"konto_abmelden", "{}", Ende::code, "!ziel_belegt"},
        {"konto_abmelden", "{}", Ende::wurf, "!intern"},
        {"konto_vorschau", "{}", Ende::gut, R"(={"vom_server":1,"hochladen":2,"gleich":3,"kollisionen":["g/a.md"]})"},
        {"konto_vorschau", "{}", Ende::code, "!netz"},
        {"konto_vorschau", "{}", Ende::wurf, "!intern"},
        {"konto_konflikt_ansicht", R"({"pfad":"g/a.md"})", Ende::gut, R"(={"lokal":"A","server":"B"})"},
        {"konto_konflikt_ansicht", R"({"pfad":"g/a.md"})", Ende::code, "!netz"},
        {"konto_konflikt_ansicht", "{}", Ende::gut,
         argumentfehler("pfad", "konto_konflikt_ansicht", "command konto_konflikt_ansicht missing required key pfad"),
         false},
        {"konto_konflikt_loesen", R"({"pfad":"g/a.md","wahl":"beide"})", Ende::gut, "=null"},
        {"konto_konflikt_loesen", R"({"pfad":"g/a.md","wahl":"server"})", Ende::code, "!ziel_belegt"},
        {"konto_konflikt_loesen", R"({"pfad":"g/a.md","wahl":"meine"})", Ende::wurf, "!intern"},
        {"konto_konflikt_loesen", R"({"pfad":"g/a.md","wahl":"keine"})", Ende::gut, wahl_fehler, false},
        {"konto_schutz_setzen", R"({"name":"Anna","kennwort":"Geheim-123"})", Ende::gut, "!nicht_vorgesehen", false},
        {"konto_schutz_setzen", R"({"kennwort":"Geheim-123"})", Ende::gut,
         argumentfehler("name", "konto_schutz_setzen", "command konto_schutz_setzen missing required key name"), false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.befehl) + " " + fall.nutzlast + " " +
                     std::to_string(static_cast<int>(fall.ende)));
        Kontoaufbau k;
        k.faelschen(fall.ende);
        EXPECT_EQ(k.umgebung.rufen(std::string(fall.befehl), fall.nutzlast), fall.antwort);
        const auto aufrufe = k.aufrufe_nehmen();
        EXPECT_EQ(aufrufe.size(), fall.gerufen ? 1u : 0u);
    }
}

TEST(Kontobefehle, OperationsGetTheDeviceNameTheBaseFolderAndThePageArguments) {
    Kontoaufbau k;
    k.faelschen(Ende::gut);
    k.umgebung.rufen("konto_anmelden");
    k.umgebung.rufen("konto_vorschau");
    k.umgebung.rufen("konto_konflikt_ansicht", R"({"pfad":"Briefe/gruß.md"})");
    k.umgebung.rufen("konto_konflikt_loesen", R"({"pfad":"Briefe/gruß.md","wahl":"meine"})");
    const std::string b = k.basis.native();
    EXPECT_EQ(k.aufrufe_nehmen(), (std::vector<std::string>{"anmeldung_beginnen kerbo", "vorschau_holen " + b,
                                                            "konflikt_ansicht_bauen " + b + " Briefe/gruß.md",
                                                            "konflikt_entscheiden " + b + " Briefe/gruß.md meine"}));
}

// The network work runs on a thread of its own; while it waits, the main thread answers other commands, and more
// than one account command can be under way.
TEST(Kontobefehle, BlockingWorkLeavesTheMainThreadFree) {
    Kontoaufbau k;
    k.faelschen(Ende::gut);
    std::promise<void> freigabe;
    std::shared_future<void> frei = freigabe.get_future().share();
    std::atomic<int> wartend{0};
    auto v = std::make_shared<Kontovorgaenge>(*k.umgebung.app.zustand<Kontovorgaenge>());
    const auto vorschau = v->vorschau_holen;
    v->vorschau_holen = [&, vorschau, frei](Konto& konto, const std::filesystem::path& basis) {
        ++wartend;
        frei.wait();
        return vorschau(konto, basis);
    };
    const auto bestaetigen = v->bestaetigen;
    v->bestaetigen = [&, bestaetigen, frei](Konto& konto, const std::filesystem::path& basis) {
        ++wartend;
        frei.wait();
        bestaetigen(konto, basis);
    };
    k.umgebung.app.registrieren(v);

    const auto erste = k.umgebung.senden("konto_vorschau", "{}"s);
    const auto zweite = k.umgebung.senden("konto_bestaetigen", "{}"s);
    ASSERT_TRUE(k.umgebung.huelle->pumpen_bis([&] { return wartend == 2; }, test::antwortgrenze));
    EXPECT_EQ(k.umgebung.abwarten(k.umgebung.senden("konto_sicht", "{}"s)), R"(={"angemeldet":false})");
    EXPECT_EQ(k.umgebung.abwarten(k.umgebung.senden("konto_abgleichen", "{}"s)), "=null");
    EXPECT_EQ(erste->anzahl() + zweite->anzahl(), 0u);

    freigabe.set_value();
    ASSERT_TRUE(k.umgebung.app.laeufer().warten_bis_leer(test::antwortgrenze));
    EXPECT_EQ(erste->anzahl(), 1u);
    EXPECT_EQ(zweite->anzahl(), 1u);
    // The confirmation, which saves a file, ran off the main thread like the preview.
    const auto aufrufe = k.aufrufe_nehmen();
    const auto faeden = k.faeden();
    const std::thread::id haupt = std::this_thread::get_id();
    for (std::size_t i = 0; i < aufrufe.size(); ++i) {
        SCOPED_TRACE(aufrufe[i]);
        if (aufrufe[i] == "vorschau_holen " + k.basis.native() || aufrufe[i] == "bestaetigen " + k.basis.native())
            EXPECT_NE(faeden[i], haupt);
        else
            EXPECT_EQ(faeden[i], haupt);
    }
}

// Without registered operations the commands reach the account state's own. Those that stay on this device are
// checked here; the ones that talk to the service are in the account's own command tests on loopback.
TEST(Kontobefehle, StandardOperations) {
    Kontoaufbau k;
    auto [sender, empfaenger] = anstosskanal_neu();
    k.konto->anstoss_sender_setzen(std::move(sender));
    EXPECT_EQ(k.umgebung.rufen("konto_abgleichen"), "=null");
    EXPECT_EQ(empfaenger.sofort(), Anstoss::Jetzt);
    EXPECT_EQ(k.umgebung.rufen("konto_loeschen_bestaetigen"), "=null");
    EXPECT_EQ(empfaenger.sofort(), Anstoss::LoeschenBestaetigt);
    EXPECT_EQ(k.umgebung.rufen("konto_anmeldung_abbrechen"), "=null");
    EXPECT_EQ(empfaenger.sofort(), std::nullopt);
    EXPECT_EQ(k.umgebung.rufen("konto_sicht"),
              R"(={"angemeldet":false,"konto_adresse":null,"bestaetigt":false,"konflikte":[],"offen":[],)"
              R"("lage":{"laeuft":false,"letzter_abgleich":null,"fehler":null,"loeschen_wartet":null,)"
              R"("stand_beschaedigt":false},"anmeldung":null,"vorschau_bau":false,)"
              R"("seite_geraet":")" +
                  k.konto->dienstzugang().basis_url + R"(/geraet","abgleich_selbst":true})");
    EXPECT_EQ(k.umgebung.rufen("konto_bestaetigen"), "=null");
    EXPECT_TRUE(k.konto->ablage_kopieren().bestaetigt);
    EXPECT_EQ(empfaenger.sofort(), Anstoss::Jetzt);
    EXPECT_EQ(k.umgebung.rufen("konto_schutz_setzen", R"({"name":"a","kennwort":"b"})"), "!nicht_vorgesehen");
}

// Bad page input is refused before the account is touched: nothing is saved, logged or requested, and no
// request leaves the device.
TEST(Kontobefehle, BadConflictInputReachesNeitherTheStateNorTheService) {
    Kontoaufbau k;
    auto [sender, empfaenger] = anstosskanal_neu();
    k.konto->anstoss_sender_setzen(std::move(sender));
    const std::string nul = R"("a\u0000b.md")";
    struct Fall {
        std::string befehl;
        std::string nutzlast;
        std::string antwort;
    };
    const Fall faelle[] = {
        {"konto_konflikt_ansicht", R"({"pfad":"Notizen/a.md"})", "!nicht_gefunden"},
        {"konto_konflikt_loesen", R"({"pfad":"Notizen/a.md","wahl":"server"})", "!nicht_gefunden"},
        {"konto_konflikt_loesen", R"({"pfad":"Notizen/a.md","wahl":"Meine"})",
         argumentfehler("wahl", "konto_konflikt_loesen",
                        "unknown variant `Meine`, expected one of `meine`, `server`, `beide`")},
        {"konto_konflikt_ansicht", R"({"pfad":)" + nul + "}",
         argumentfehler("pfad", "konto_konflikt_ansicht",
                        "invalid value: string " + nul + ", expected a text without NUL characters")},
        {"konto_konflikt_loesen", R"({"pfad":)" + nul + R"(,"wahl":"meine"})",
         argumentfehler("pfad", "konto_konflikt_loesen",
                        "invalid value: string " + nul + ", expected a text without NUL characters")},
        {"konto_konflikt_ansicht", R"(["Notizen/a.md"])",
         argumentfehler("pfad", "konto_konflikt_ansicht", "command konto_konflikt_ansicht missing required key pfad")},
        {"konto_konflikt_loesen", R"("Notizen/a.md")",
         argumentfehler("pfad", "konto_konflikt_loesen", "command konto_konflikt_loesen missing required key pfad")},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.befehl + " " + fall.nutzlast);
        EXPECT_EQ(k.umgebung.rufen(fall.befehl, fall.nutzlast), fall.antwort);
    }
    EXPECT_EQ(empfaenger.sofort(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(k.ordner / "app" / "abgleich.json"));
    const std::filesystem::path protokoll = protokoll_ordner() / "kerbo.log";
    EXPECT_EQ(
        std::filesystem::exists(protokoll) ? test::datei_inhalt(protokoll).find("konto konflikt") : std::string::npos,
        std::string::npos);
}

TEST(Kontobefehle, WithoutAnAccountStateTheCommandsSaySo) {
    Befehlsumgebung ohne;
    EXPECT_EQ(ohne.rufen("konto_abgleichen"),
              "!command konto_abgleichen needs the shared state konto, which is not registered");
    EXPECT_EQ(ohne.rufen("konto_anmelden"),
              "!command konto_anmelden needs the shared state konto, which is not registered");
}

// Nothing the user or the service hands over in confidence is written to the log.
TEST(Kontobefehle, SecretsStayOutOfTheLog) {
    Kontoaufbau k;
    k.faelschen(Ende::gut);
    ASSERT_TRUE(protokoll_an());
    meldung_protokollieren("hinweis", "Probe", 1, "esc");  // the log is written
    EXPECT_EQ(k.umgebung.rufen("konto_schutz_setzen", R"({"name":"Anna","kennwort":"Geheim-123"})"),
              "!nicht_vorgesehen");
    EXPECT_EQ(k.umgebung.rufen("konto_schutz_setzen", R"({"name":"Anna","kennwort":4711})").substr(0, 15),
              "!invalid args `");
    EXPECT_NE(k.umgebung.rufen("konto_anmelden").find("WXYZ-1234"), std::string::npos);
    const std::string protokoll = test::datei_inhalt(protokoll_ordner() / "kerbo.log");
    EXPECT_FALSE(protokoll.empty());
    for (const std::string_view geheim : {"Geheim-123", "4711", "WXYZ-1234"}) {
        SCOPED_TRACE(geheim);
        EXPECT_EQ(protokoll.find(geheim), std::string::npos);
    }
}

}  // namespace
}  // namespace kerbo::app
