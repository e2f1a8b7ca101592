// What the sync engine's tests share: a recycle bin that moves into a folder beside the base folder and records
// what it took, one account on the loopback service with this device linked, the base folder and the device's
// sync state, and readable texts of files, records, notes and counters for the tables.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/konto/abgleich/abgleich.hpp"
#include "app/konto/abgleich/holen.hpp"
#include "app/konto/abgleich/senden.hpp"
#include "app/konto/dienst/abgleichdienst.hpp"
#include "tests/gemeinsam/kontodienst.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/konto/dienst/dienstumgebung.hpp"

namespace kerbo::test {

// Moves into its own folder, outside the base folder, and records each path it was given; refuses while switched
// to refuse, like a desktop without a recycle bin (it never deletes instead).
class Papierkorbaufzeichnung : public app::Papierkorb {
  public:
    explicit Papierkorbaufzeichnung(std::filesystem::path ordner) : ordner_(std::move(ordner)) {}

    std::expected<void, std::string> in_papierkorb(const std::filesystem::path& pfad) const override {
        std::lock_guard gesperrt(sperre_);
        if (verweigert_) return std::unexpected(std::string("papierkorb"));
        std::error_code fehler;
        std::filesystem::create_directories(ordner_, fehler);
        const std::filesystem::path ziel =
            ordner_ / (std::to_string(genommen_.size() + 1) + "-" + pfad.filename().string());
        if (fehler || ::rename(pfad.c_str(), ziel.c_str()) != 0) return std::unexpected(std::string("papierkorb"));
        genommen_.push_back(pfad);
        return {};
    }
    void verweigern(bool an) {
        std::lock_guard gesperrt(sperre_);
        verweigert_ = an;
    }
    std::vector<std::filesystem::path> genommen() const {
        std::lock_guard gesperrt(sperre_);
        return genommen_;
    }
    const std::filesystem::path& ordner() const { return ordner_; }

  private:
    std::filesystem::path ordner_;
    mutable std::mutex sperre_;
    mutable std::vector<std::filesystem::path> genommen_;
    bool verweigert_ = false;
};

// Readable fixed ids: groups "10000000-…-00000000000n", snippets "20000000-…-00000000000n".
inline std::string gid(int n) {
    std::string zahl = std::to_string(n);
    return "10000000-0000-4000-8000-" + std::string(12 - zahl.size(), '0') + zahl;
}
inline std::string bid(int n) {
    std::string zahl = std::to_string(n);
    return "20000000-0000-4000-8000-" + std::string(12 - zahl.size(), '0') + zahl;
}
// "G1", "B2", or "neu" for an id the engine made.
inline std::string kurz(const std::string& id) {
    if (id.size() == 36 && (id[0] == '1' || id[0] == '2') && id.starts_with(id.substr(0, 1) + "0000000-0000-4000")) {
        return std::string(id[0] == '1' ? "G" : "B") + std::to_string(std::stoll(id.substr(24)));
    }
    return "neu";
}

struct Phasenergebnis {
    std::expected<void, app::AbgleichFehler> ergebnis;
    std::uint64_t geholt = 0;
    std::uint64_t gesendet = 0;
    std::uint64_t lokal_entfernt = 0;
    std::uint64_t dienst_entfernt = 0;

    // "ok" or "fehler CODE" (with the number of a held-back deletion), then the counters.
    std::string text() const {
        std::string ausgang = "ok";
        if (!ergebnis) {
            ausgang = "fehler " + app::abgleich_fehler_code(ergebnis.error());
            if (const auto* n = std::get_if<app::AbgleichFehler::LoeschenBestaetigen>(&ergebnis.error().art)) {
                ausgang += " " + std::to_string(n->anzahl);
            }
        }
        return ausgang + " geholt=" + std::to_string(geholt) + " gesendet=" + std::to_string(gesendet) +
               " lokal_entfernt=" + std::to_string(lokal_entfernt) +
               " dienst_entfernt=" + std::to_string(dienst_entfernt);
    }
};

// Every entry below a folder, by its path: "Gruppe/a.md=Text", an empty folder as "Gruppe/", other kinds as
// "name@link" or "name@anders"; joined by " | " in path order. Temporary files show as well.
inline std::string baum(const std::filesystem::path& ordner) {
    std::map<std::string, std::string> eintraege;
    std::error_code fehler;
    for (auto it = std::filesystem::recursive_directory_iterator(ordner, fehler);
         !fehler && it != std::filesystem::recursive_directory_iterator(); it.increment(fehler)) {
        const std::string relativ = it->path().lexically_relative(ordner).string();
        const auto art = it->symlink_status().type();
        if (art == std::filesystem::file_type::regular) {
            eintraege[relativ] = "=" + datei_inhalt(it->path());
        } else if (art == std::filesystem::file_type::directory) {
            if (std::filesystem::is_empty(it->path())) eintraege[relativ + "/"] = "";
        } else {
            eintraege[relativ] = art == std::filesystem::file_type::symlink ? "@link" : "@anders";
        }
    }
    std::string text;
    for (const auto& [pfad, wert] : eintraege) text += (text.empty() ? "" : " | ") + pfad + wert;
    return text;
}

class Abgleichumgebung {
  public:
    explicit Abgleichumgebung(Kontodienst::Pruefwert art = Kontodienst::Pruefwert::inhalt) {
        proxies_leeren();
        konten.pruefwert_art(art);
        merkmal = konten.geraet_verbinden(adresse);
        std::filesystem::create_directories(basis());
    }

    std::filesystem::path basis() const { return ordner / "Basis"; }
    app::VerbindungsDienst verbindung() const {
        return app::VerbindungsDienst(app::DienstVerbindung(merkmal, zugang_zu(dienst)));
    }

    std::expected<app::AbgleichZahlen, app::AbgleichFehler> abgleichen(bool bestaetigt = false) {
        app::VerbindungsDienst v = verbindung();
        return app::abgleichen(v, basis(), ablage, papierkorb, bestaetigt);
    }
    // One phase alone, with the notes of earlier runs dropped first as a run does.
    template <typename Phase>
    Phasenergebnis phase(Phase&& lauf, bool bestaetigt = false) {
        app::VerbindungsDienst v = verbindung();
        ablage.offen.clear();
        app::AbgleichKontext kontext{.dienst = v,
                                     .basisordner = basis(),
                                     .ablage = ablage,
                                     .papierkorb = papierkorb,
                                     .loeschen_bestaetigt = bestaetigt};
        Phasenergebnis ergebnis{lauf(kontext)};
        ergebnis.geholt = kontext.geholt;
        ergebnis.gesendet = kontext.gesendet;
        ergebnis.lokal_entfernt = kontext.lokal_entfernt;
        ergebnis.dienst_entfernt = kontext.dienst_entfernt;
        return ergebnis;
    }
    Phasenergebnis holen(bool bestaetigt = false) { return phase(app::vom_dienst_holen, bestaetigt); }
    Phasenergebnis senden(bool bestaetigt = false) { return phase(app::lokal_senden, bestaetigt); }

    // Files below the base folder.
    void schreiben(const std::string& relativ, const std::string& text) const {
        ordner.datei("Basis/" + relativ, text);
    }
    std::string lesen(const std::string& relativ) const { return datei_inhalt(basis() / relativ); }
    bool da(const std::string& relativ) const {
        std::error_code fehler;
        return std::filesystem::symlink_status(basis() / relativ, fehler).type() !=
               std::filesystem::file_type::not_found;
    }

    // Every entry below the base folder (see baum).
    std::string dateien() const { return baum(basis()); }

    // The records: "G1=Notizen" per group, then "B1:G1/a.md#2" per snippet, each kind sorted (ids the engine made,
    // all "neu", would otherwise come in a random order) and joined by " ".
    std::string stand() const {
        std::vector<std::string> gruppen;
        for (const auto& [id, name] : ablage.gruppen) gruppen.push_back(kurz(id) + "=" + name);
        std::vector<std::string> bausteine;
        for (const auto& [id, s] : ablage.bausteine) {
            bausteine.push_back(kurz(id) + ":" + kurz(s.gruppe_id) + "/" + s.dateiname + "#" +
                                std::to_string(s.nummer));
        }
        std::ranges::sort(gruppen);
        std::ranges::sort(bausteine);
        std::string text;
        for (const auto* teile : {&gruppen, &bausteine}) {
            for (const std::string& teil : *teile) text += (text.empty() ? "" : " ") + teil;
        }
        return text;
    }
    std::string notizen() const {
        std::string text;
        for (const app::Offen& offen : ablage.offen) text += (text.empty() ? "" : " ") + offen.pfad + ":" + offen.code;
        return text;
    }
    std::string konflikte() const {
        std::string text;
        for (const app::Konflikt& k : ablage.konflikte) {
            text += (text.empty() ? "" : " ") + kurz(k.id) + ":" + kurz(k.gruppe_id) + "/" + k.dateiname + "#" +
                    std::to_string(k.nummer);
        }
        return text;
    }
    // The live snippets on the service: "Ordner/datei=Text", joined by " | ".
    std::string dienstinhalte() const {
        std::string text;
        for (const auto& [pfad, inhalt] : konten.inhalte(adresse)) {
            text += (text.empty() ? "" : " | ") + pfad + "=" + inhalt;
        }
        return text;
    }
    // Requests the service received with a method other than GET, as "PUT gruppen/G1", in order; from `ab` on.
    std::vector<std::string> aenderungsanfragen(std::size_t ab = 0) const {
        std::vector<std::string> liste;
        const auto anfragen = dienst.anfragen();
        for (std::size_t i = ab; i < anfragen.size(); ++i) {
            const Anfrage& a = anfragen[i];
            if (a.methode == "GET") continue;
            const std::string rest = a.pfad.substr(std::string("/api/app/v1/").size());
            const std::size_t strich = rest.find('/');
            liste.push_back(a.methode + " " + rest.substr(0, strich + 1) + kurz(rest.substr(strich + 1)));
        }
        return liste;
    }

    Testdienst dienst;
    Kontodienst konten{dienst};
    std::string adresse = "anna@example.org";
    std::string merkmal;
    TempOrdner ordner;
    Papierkorbaufzeichnung papierkorb{ordner / "Papierkorb"};
    app::Ablage ablage;
};

// The account of every engine test.
inline const std::string anna = "anna@example.org";

// The service holds the group Notizen (G1) with a.md (B1, "Eins") and b.md (B2, "Zwei"), and the device has
// pulled them once.
inline void grundstand(Abgleichumgebung& u) {
    u.konten.gruppe_setzen(anna, gid(1), "Notizen");
    u.konten.baustein_setzen(anna, bid(1), gid(1), "a.md", "Eins");
    u.konten.baustein_setzen(anna, bid(2), gid(1), "b.md", "Zwei");
    const Phasenergebnis erster = u.holen();
    ASSERT_EQ(erster.text(), "ok geholt=2 gesendet=0 lokal_entfernt=0 dienst_entfernt=0");
    ASSERT_EQ(u.dateien(), "Notizen/a.md=Eins | Notizen/b.md=Zwei");
    ASSERT_EQ(u.stand(), "G1=Notizen B1:G1/a.md#1 B2:G1/b.md#1");
    ASSERT_EQ(u.ablage.folge, 3);
}

// The engine's tests run against both kinds of check value the service may make.
#define KERBO_GEGEN_BEIDE_PRUEFWERTE(Suite)                                                         \
    INSTANTIATE_TEST_SUITE_P(Pruefwerte, Suite,                                                     \
                             ::testing::Values(::kerbo::test::Kontodienst::Pruefwert::inhalt,       \
                                               ::kerbo::test::Kontodienst::Pruefwert::nummer),      \
                             [](const auto& info) {                                                 \
                                 return info.param == ::kerbo::test::Kontodienst::Pruefwert::inhalt \
                                            ? std::string("Inhalt")                                 \
                                            : std::string("Nummer");                                \
                             })

}  // namespace kerbo::test
