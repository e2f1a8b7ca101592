// The account service's model: its state under one mutex, shared with the routes that the Testdienst runs.
#include "tests/gemeinsam/kontodienst.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>

#include "kern/namen.hpp"

namespace kerbo::test {
namespace {

using Json = nlohmann::ordered_json;

std::string zufall(std::string_view zeichen, std::size_t laenge) {
    thread_local std::mt19937_64 erzeuger{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> wahl(0, zeichen.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < laenge; ++i) text += zeichen[wahl(erzeuger)];
    return text;
}

std::string neues_merkmal() {
    return zufall("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 43);
}

Antwort json_antwort(int status, const Json& wert) {
    return Antwort::json(status, wert.dump());
}

std::optional<std::string> textfeld(const std::string& koerper, const char* name) {
    const Json wert = Json::parse(koerper, nullptr, false);
    if (!wert.is_object()) return std::nullopt;
    const auto gefunden = wert.find(name);
    if (gefunden == wert.end() || !gefunden->is_string()) return std::nullopt;
    return gefunden->get<std::string>();
}

// The number after `name`= in the query of a request target; none when it is missing or not a whole number.
std::optional<std::int64_t> abfragezahl(const std::string& ziel, std::string_view name) {
    const std::size_t frage = ziel.find('?');
    if (frage == std::string::npos) return std::nullopt;
    const std::string schluessel = std::string(name) + "=";
    std::size_t anfang = ziel.find(schluessel, frage);
    if (anfang == std::string::npos) return std::nullopt;
    anfang += schluessel.size();
    const std::size_t ende = std::min(ziel.find('&', anfang), ziel.size());
    std::int64_t zahl = 0;
    const auto [zeiger, fehler] = std::from_chars(ziel.data() + anfang, ziel.data() + ende, zahl);
    if (fehler != std::errc() || zeiger != ziel.data() + ende) return std::nullopt;
    return zahl;
}

Antwort leer_antworten() {
    Antwort leer = Antwort::json(204, "");
    leer.content_type.clear();
    return leer;
}

}  // namespace

struct Kontodienst::Zustand {
    enum class Stand { wartet, bestaetigt, abgelehnt, abgelaufen, abgeholt };
    struct Login {
        std::string geraetecode;
        std::string benutzercode;
        std::uint64_t ablauf = 0;
        std::chrono::steady_clock::time_point letzte_abfrage;  // the start, then each poll
        std::chrono::steady_clock::time_point ende;
        Stand stand = Stand::wartet;
        std::string adresse;
        std::optional<std::string> merkmal;
    };

    // The groups and snippets of one account with its feed.
    struct Bestand {
        std::map<std::string, Gruppe> gruppen;
        std::map<std::string, Baustein> bausteine;
        std::vector<Json> feed;
    };

    Uhr uhr;
    std::string seite;

    mutable std::mutex sperre;
    std::map<std::string, std::string> namen;                  // account address → name
    std::vector<std::pair<std::string, std::string>> geraete;  // token → account address, in order
    std::vector<std::string> widerrufen;
    std::vector<Login> logins;
    std::uint64_t intervall = 5;
    std::uint64_t ablauf = 600;
    std::optional<std::chrono::seconds> langsamer_abstand;
    std::map<std::string, Bestand> bestaende;  // account address → its sync state
    Pruefwert pruefwert_art = Pruefwert::inhalt;
    std::size_t seitengroesse = 100;
    std::size_t inhaltsgrenze = std::size_t{1} << 20;
    std::deque<Antwort> vorgegebene_seiten;

    // With the lock held.
    std::string pruefwert_von(const Baustein& baustein) const {
        if (pruefwert_art == Pruefwert::nummer) return "n" + std::to_string(baustein.nummer);
        std::uint64_t fnv = 0xcbf29ce484222325ULL;
        for (const char z : baustein.inhalt) fnv = (fnv ^ static_cast<unsigned char>(z)) * 0x100000001b3ULL;
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fnv));
        return std::string("i") + text;
    }
    // Appends one feed entry with the members every change has, and then `rest`.
    static void melden(Bestand& bestand, const char* objekt, const std::string& id, bool geloescht, Json rest) {
        Json eintrag = Json::object();
        eintrag["folge"] = static_cast<std::int64_t>(bestand.feed.size() + 1);
        eintrag["objekt"] = objekt;
        eintrag["id"] = id;
        eintrag["geloescht"] = geloescht;
        eintrag.update(rest);
        bestand.feed.push_back(std::move(eintrag));
    }
    static void gruppe_melden(Bestand& bestand, const std::string& id) {
        const Gruppe& gruppe = bestand.gruppen.at(id);
        melden(bestand, "gruppe", id, gruppe.geloescht, Json{{"ordnername", gruppe.ordnername}});
    }
    static void baustein_melden(Bestand& bestand, const std::string& id) {
        const Baustein& b = bestand.bausteine.at(id);
        melden(bestand, "baustein", id, b.geloescht,
               Json{{"gruppe_id", b.gruppe_id},
                    {"dateiname", b.dateiname},
                    {"nummer", b.nummer},
                    {"pruefwert", b.pruefwert}});
    }
    static Json fassung_json(const std::string& id, const Baustein& baustein) {
        Json fassung = Json::object();
        fassung["id"] = id;
        fassung["nummer"] = baustein.nummer;
        fassung["pruefwert"] = baustein.pruefwert;
        fassung["gruppe_id"] = baustein.gruppe_id;
        fassung["dateiname"] = baustein.dateiname;
        fassung["inhalt"] = baustein.inhalt;
        return fassung;
    }
    static Antwort konflikt(const std::string& id, const Baustein& baustein) {
        Json antwort = Json::object();
        antwort["fehler"] = "konflikt";
        antwort["aktuell"] = fassung_json(id, baustein);
        return json_antwort(409, antwort);
    }
    std::int64_t baustein_aendern(Bestand& bestand, const std::string& id, const std::string& gruppe_id,
                                  const std::string& dateiname, const std::string& inhalt) {
        Baustein& baustein = bestand.bausteine[id];
        baustein.gruppe_id = gruppe_id;
        baustein.dateiname = dateiname;
        baustein.inhalt = inhalt;
        baustein.geloescht = false;
        ++baustein.nummer;
        baustein.pruefwert = pruefwert_von(baustein);
        baustein_melden(bestand, id);
        return baustein.nummer;
    }
    static bool gruppe_lebt(const Bestand& bestand, const std::string& id) {
        const auto gruppe = bestand.gruppen.find(id);
        return gruppe != bestand.gruppen.end() && !gruppe->second.geloescht;
    }

    Antwort seite_lesen(const Anfrage& anfrage, const std::string& adresse);
    Antwort fassung_lesen(const Anfrage& anfrage, const std::string& adresse);
    Antwort baustein_speichern(const Anfrage& anfrage, const std::string& adresse);
    Antwort baustein_entfernen(const Anfrage& anfrage, const std::string& adresse);
    Antwort gruppe_speichern(const Anfrage& anfrage, const std::string& adresse);
    Antwort gruppe_entfernen(const Anfrage& anfrage, const std::string& adresse);

    // With the lock held.
    std::optional<std::string> konto_von(const std::optional<std::string>& merkmal) const {
        if (!merkmal) return std::nullopt;
        for (const auto& [m, adresse] : geraete) {
            if (m == *merkmal) return adresse;
        }
        return std::nullopt;
    }
    Login* login_mit_benutzercode(const std::string& benutzercode) {
        for (Login& login : logins) {
            if (login.benutzercode == benutzercode && login.stand == Stand::wartet && uhr() < login.ende) return &login;
        }
        return nullptr;
    }
    void konto_sichern(const std::string& adresse) { namen.try_emplace(adresse, adresse); }

    // A waiting code ends as the user or the clock decides; false when no such code waits.
    bool beenden(const std::string& benutzercode, Stand stand) {
        std::lock_guard gesperrt(sperre);
        Login* login = login_mit_benutzercode(benutzercode);
        if (login != nullptr) login->stand = stand;
        return login != nullptr;
    }

    Antwort starten(const Anfrage& anfrage);
    Antwort abholen(const Anfrage& anfrage);
};

Antwort Kontodienst::Zustand::starten(const Anfrage& anfrage) {
    if (!textfeld(anfrage.koerper, "name") || !textfeld(anfrage.koerper, "plattform"))
        return fehler(422, "anfrage_ungueltig");
    std::lock_guard gesperrt(sperre);
    Login login;
    login.geraetecode = zufall("0123456789abcdef", 32);
    login.benutzercode = zufall("BCDFGHJKLMNPQRSTVWXZ", 4) + "-" + zufall("BCDFGHJKLMNPQRSTVWXZ", 4);
    login.ablauf = ablauf;
    login.letzte_abfrage = uhr();
    login.ende = login.letzte_abfrage + std::chrono::seconds(std::min<std::uint64_t>(ablauf, 1u << 30));
    logins.push_back(login);
    Json antwort = Json::object();
    antwort["geraetecode"] = login.geraetecode;
    antwort["benutzercode"] = login.benutzercode;
    antwort["seite"] = seite;
    antwort["intervall"] = intervall;
    antwort["ablauf"] = ablauf;
    return json_antwort(200, antwort);
}

Antwort Kontodienst::Zustand::abholen(const Anfrage& anfrage) {
    const std::optional<std::string> geraetecode = textfeld(anfrage.koerper, "geraetecode");
    std::lock_guard gesperrt(sperre);
    const auto login = std::ranges::find_if(logins, [&](const Login& l) { return l.geraetecode == geraetecode; });
    if (!geraetecode || login == logins.end()) return fehler(400, "geraetecode_unbekannt");
    const auto jetzt = uhr();
    const auto vorige = std::exchange(login->letzte_abfrage, jetzt);
    if (langsamer_abstand && jetzt - vorige < *langsamer_abstand) return fehler(400, "langsamer");
    if (login->stand == Stand::wartet && jetzt >= login->ende) login->stand = Stand::abgelaufen;
    switch (login->stand) {
        case Stand::wartet:
            return fehler(400, "ausstehend");
        case Stand::abgelehnt:
            return fehler(400, "abgelehnt");
        case Stand::abgelaufen:
        case Stand::abgeholt:
            return fehler(400, "abgelaufen");
        case Stand::bestaetigt:
            break;
    }
    login->stand = Stand::abgeholt;
    const std::string merkmal = login->merkmal.value_or(neues_merkmal());
    geraete.emplace_back(merkmal, login->adresse);
    Json antwort = Json::object();
    antwort["merkmal"] = merkmal;
    antwort["konto_adresse"] = login->adresse;
    return json_antwort(200, antwort);
}

Antwort Kontodienst::Zustand::seite_lesen(const Anfrage& anfrage, const std::string& adresse) {
    std::lock_guard gesperrt(sperre);
    if (!vorgegebene_seiten.empty()) {
        Antwort vorgegeben = std::move(vorgegebene_seiten.front());
        vorgegebene_seiten.pop_front();
        return vorgegeben;
    }
    const std::optional<std::int64_t> seit = abfragezahl(anfrage.ziel, "seit");
    if (!seit || *seit < 0) return fehler(400, "seit_ungueltig");
    const Bestand& bestand = bestaende[adresse];
    const auto ende = static_cast<std::int64_t>(bestand.feed.size());
    const std::int64_t von = std::min(*seit, ende);
    const std::int64_t bis = std::min(ende, von + static_cast<std::int64_t>(seitengroesse));
    Json eintraege = Json::array();
    for (std::int64_t i = von; i < bis; ++i) eintraege.push_back(bestand.feed[static_cast<std::size_t>(i)]);
    Json antwort = Json::object();
    antwort["eintraege"] = std::move(eintraege);
    antwort["naechste_folge"] = std::max(*seit, bis);
    antwort["mehr"] = bis < ende;
    return json_antwort(200, antwort);
}

Antwort Kontodienst::Zustand::fassung_lesen(const Anfrage& anfrage, const std::string& adresse) {
    std::lock_guard gesperrt(sperre);
    const Bestand& bestand = bestaende[adresse];
    const auto baustein = bestand.bausteine.find(anfrage.teile.at(0));
    if (baustein == bestand.bausteine.end() || baustein->second.geloescht) return fehler(404, "nicht_gefunden");
    return json_antwort(200, fassung_json(baustein->first, baustein->second));
}

Antwort Kontodienst::Zustand::baustein_speichern(const Anfrage& anfrage, const std::string& adresse) {
    const Json koerper = Json::parse(anfrage.koerper, nullptr, false);
    if (!koerper.is_object() || !koerper.contains("basis_fassung") ||
        !(koerper["basis_fassung"].is_null() || koerper["basis_fassung"].is_number_integer()) ||
        !koerper.value("dateiname", Json()).is_string() || !koerper.value("gruppe_id", Json()).is_string() ||
        !koerper.value("inhalt", Json()).is_string()) {
        return fehler(422, "anfrage_ungueltig");
    }
    const std::string& id = anfrage.teile.at(0);
    const std::string dateiname = koerper["dateiname"];
    const std::string gruppe_id = koerper["gruppe_id"];
    const std::string inhalt = koerper["inhalt"];
    // A plain flag and number: GCC 12 misreads an optional number here as uninitialised.
    const bool mit_basis = !koerper["basis_fassung"].is_null();
    const std::int64_t basis = mit_basis ? koerper["basis_fassung"].get<std::int64_t>() : 0;

    std::lock_guard gesperrt(sperre);
    Bestand& bestand = bestaende[adresse];
    if (inhalt.size() > inhaltsgrenze) return fehler(413, "zu_gross");
    if (!gruppe_lebt(bestand, gruppe_id)) return fehler(422, "gruppe_unbekannt");
    const auto bisher = bestand.bausteine.find(id);
    const bool lebt = bisher != bestand.bausteine.end() && !bisher->second.geloescht;
    if (lebt && (!mit_basis || basis != bisher->second.nummer)) return konflikt(id, bisher->second);
    if (!lebt && mit_basis) return fehler(404, "nicht_gefunden");
    const std::string form = kern::name_vergleichsform(dateiname);
    for (const auto& [andere_id, andere] : bestand.bausteine) {
        if (andere_id != id && !andere.geloescht && andere.gruppe_id == gruppe_id &&
            kern::name_vergleichsform(andere.dateiname) == form) {
            return fehler(409, "name_belegt");
        }
    }
    baustein_aendern(bestand, id, gruppe_id, dateiname, inhalt);
    const Baustein& gespeichert = bestand.bausteine.at(id);
    Json antwort = Json::object();
    antwort["nummer"] = gespeichert.nummer;
    antwort["pruefwert"] = gespeichert.pruefwert;
    return json_antwort(200, antwort);
}

Antwort Kontodienst::Zustand::baustein_entfernen(const Anfrage& anfrage, const std::string& adresse) {
    const std::optional<std::int64_t> basis = abfragezahl(anfrage.ziel, "basis_fassung");
    std::lock_guard gesperrt(sperre);
    Bestand& bestand = bestaende[adresse];
    const auto baustein = bestand.bausteine.find(anfrage.teile.at(0));
    if (baustein == bestand.bausteine.end() || baustein->second.geloescht) return fehler(404, "nicht_gefunden");
    if (!basis) return fehler(422, "anfrage_ungueltig");
    if (*basis != baustein->second.nummer) return konflikt(baustein->first, baustein->second);
    baustein->second.geloescht = true;
    baustein_melden(bestand, baustein->first);
    return leer_antworten();
}

Antwort Kontodienst::Zustand::gruppe_speichern(const Anfrage& anfrage, const std::string& adresse) {
    const Json koerper = Json::parse(anfrage.koerper, nullptr, false);
    if (!koerper.is_object() || !koerper.value("ordnername", Json()).is_string()) {
        return fehler(422, "anfrage_ungueltig");
    }
    const std::string& id = anfrage.teile.at(0);
    const std::string ordnername = koerper["ordnername"];
    std::lock_guard gesperrt(sperre);
    Bestand& bestand = bestaende[adresse];
    const std::string form = kern::name_vergleichsform(ordnername);
    for (const auto& [andere_id, andere] : bestand.gruppen) {
        if (andere_id != id && !andere.geloescht && kern::name_vergleichsform(andere.ordnername) == form) {
            return fehler(409, "name_belegt");
        }
    }
    bestand.gruppen[id] = Gruppe{ordnername, false};
    gruppe_melden(bestand, id);
    return leer_antworten();
}

Antwort Kontodienst::Zustand::gruppe_entfernen(const Anfrage& anfrage, const std::string& adresse) {
    const std::string& id = anfrage.teile.at(0);
    std::lock_guard gesperrt(sperre);
    Bestand& bestand = bestaende[adresse];
    if (!gruppe_lebt(bestand, id)) return fehler(404, "nicht_gefunden");
    for (const auto& [baustein_id, baustein] : bestand.bausteine) {
        if (baustein.gruppe_id == id && !baustein.geloescht) return fehler(409, "nicht_leer");
    }
    bestand.gruppen[id].geloescht = true;
    gruppe_melden(bestand, id);
    return leer_antworten();
}

Antwort Kontodienst::fehler(int status, const std::string& code) {
    Json antwort = Json::object();
    antwort["fehler"] = code;
    return json_antwort(status, antwort);
}

Kontodienst::Kontodienst(Testdienst& dienst, Uhr uhr) : dienst_(dienst), zustand_(std::make_shared<Zustand>()) {
    zustand_->uhr = std::move(uhr);
    zustand_->seite = dienst.basis() + "/geraet";
    const std::shared_ptr<Zustand> zustand = zustand_;
    dienst.route("POST", "/api/app/v1/geraet/start", [zustand](const Anfrage& a) { return zustand->starten(a); });
    dienst.route("POST", "/api/app/v1/geraet/abholen", [zustand](const Anfrage& a) { return zustand->abholen(a); });
    route_angemeldet("GET", "/api/app/v1/ich", [zustand](const Anfrage&, const std::string& adresse) {
        std::lock_guard gesperrt(zustand->sperre);
        Json antwort = Json::object();
        antwort["konto_adresse"] = adresse;
        antwort["name"] = zustand->namen.at(adresse);
        return json_antwort(200, antwort);
    });
    route_angemeldet("POST", "/api/app/v1/abmelden", [zustand](const Anfrage& anfrage, const std::string&) {
        std::lock_guard gesperrt(zustand->sperre);
        std::erase_if(zustand->geraete, [&](const auto& geraet) { return geraet.first == *anfrage.geraet; });
        zustand->widerrufen.push_back(*anfrage.geraet);
        return leer_antworten();
    });
    const auto sync = [this, zustand](const char* methode, const char* muster,
                                      Antwort (Zustand::*route)(const Anfrage&, const std::string&)) {
        route_angemeldet(methode, muster, [zustand, route](const Anfrage& anfrage, const std::string& adresse) {
            return ((*zustand).*route)(anfrage, adresse);
        });
    };
    sync("GET", "/api/app/v1/abgleich", &Zustand::seite_lesen);
    sync("GET", "/api/app/v1/bausteine/*", &Zustand::fassung_lesen);
    sync("PUT", "/api/app/v1/bausteine/*", &Zustand::baustein_speichern);
    sync("DELETE", "/api/app/v1/bausteine/*", &Zustand::baustein_entfernen);
    sync("PUT", "/api/app/v1/gruppen/*", &Zustand::gruppe_speichern);
    sync("DELETE", "/api/app/v1/gruppen/*", &Zustand::gruppe_entfernen);
    dienst.rueckfall([zustand](const Anfrage& anfrage) {
        std::lock_guard gesperrt(zustand->sperre);
        if (!zustand->konto_von(anfrage.geraet)) return fehler(401, "nicht_angemeldet");
        return fehler(404, "nicht_gefunden");
    });
}

void Kontodienst::konto_anlegen(const std::string& adresse, const std::string& name) {
    std::lock_guard gesperrt(zustand_->sperre);
    zustand_->namen[adresse] = name;
}

std::string Kontodienst::geraet_verbinden(const std::string& adresse) {
    std::lock_guard gesperrt(zustand_->sperre);
    zustand_->konto_sichern(adresse);
    std::string merkmal = neues_merkmal();
    zustand_->geraete.emplace_back(merkmal, adresse);
    return merkmal;
}

std::vector<std::string> Kontodienst::merkmale(const std::string& adresse) const {
    std::lock_guard gesperrt(zustand_->sperre);
    std::vector<std::string> ergebnis;
    for (const auto& [merkmal, a] : zustand_->geraete) {
        if (a == adresse) ergebnis.push_back(merkmal);
    }
    return ergebnis;
}

std::optional<std::string> Kontodienst::konto_von(const std::string& merkmal) const {
    std::lock_guard gesperrt(zustand_->sperre);
    return zustand_->konto_von(merkmal);
}

std::vector<std::string> Kontodienst::widerrufene() const {
    std::lock_guard gesperrt(zustand_->sperre);
    return zustand_->widerrufen;
}

void Kontodienst::start_vorgeben(std::uint64_t intervall, std::uint64_t ablauf) {
    std::lock_guard gesperrt(zustand_->sperre);
    zustand_->intervall = intervall;
    zustand_->ablauf = ablauf;
}

void Kontodienst::langsamer_ab(std::optional<std::chrono::seconds> abstand) {
    std::lock_guard gesperrt(zustand_->sperre);
    zustand_->langsamer_abstand = abstand;
}

std::optional<std::string> Kontodienst::letzter_benutzercode() const {
    std::lock_guard gesperrt(zustand_->sperre);
    if (zustand_->logins.empty()) return std::nullopt;
    return zustand_->logins.back().benutzercode;
}

bool Kontodienst::bestaetigen(const std::string& benutzercode, const std::string& adresse,
                              std::optional<std::string> merkmal) {
    std::lock_guard gesperrt(zustand_->sperre);
    Zustand::Login* login = zustand_->login_mit_benutzercode(benutzercode);
    if (login == nullptr) return false;
    zustand_->konto_sichern(adresse);
    login->stand = Zustand::Stand::bestaetigt;
    login->adresse = adresse;
    login->merkmal = std::move(merkmal);
    return true;
}

bool Kontodienst::ablehnen(const std::string& benutzercode) {
    return zustand_->beenden(benutzercode, Zustand::Stand::abgelehnt);
}

bool Kontodienst::ablaufen_lassen(const std::string& benutzercode) {
    return zustand_->beenden(benutzercode, Zustand::Stand::abgelaufen);
}

void Kontodienst::route_angemeldet(std::string methode, std::string muster, KontoRoute route) {
    dienst_.route(std::move(methode), std::move(muster),
                  [zustand = zustand_, route = std::move(route)](const Anfrage& anfrage) {
                      std::optional<std::string> adresse;
                      {
                          std::lock_guard gesperrt(zustand->sperre);
                          adresse = zustand->konto_von(anfrage.geraet);
                      }
                      if (!adresse) return fehler(401, "nicht_angemeldet");
                      return route(anfrage, *adresse);
                  });
}

void Kontodienst::pruefwert_art(Pruefwert art) {
    std::lock_guard gesperrt(zustand_->sperre);
    zustand_->pruefwert_art = art;
}

void Kontodienst::seitengroesse(std::size_t eintraege) {
    std::lock_guard gesperrt(zustand_->sperre);
    zustand_->seitengroesse = std::max<std::size_t>(eintraege, 1);
}

void Kontodienst::inhaltsgrenze(std::size_t bytes) {
    std::lock_guard gesperrt(zustand_->sperre);
    zustand_->inhaltsgrenze = bytes;
}

void Kontodienst::seiten_vorgeben(std::vector<Antwort> seiten) {
    std::lock_guard gesperrt(zustand_->sperre);
    zustand_->vorgegebene_seiten.assign(std::make_move_iterator(seiten.begin()), std::make_move_iterator(seiten.end()));
}

void Kontodienst::gruppe_setzen(const std::string& adresse, const std::string& id, const std::string& ordnername) {
    std::lock_guard gesperrt(zustand_->sperre);
    Zustand::Bestand& bestand = zustand_->bestaende[adresse];
    bestand.gruppen[id] = Gruppe{ordnername, false};
    Zustand::gruppe_melden(bestand, id);
}

void Kontodienst::gruppe_loeschen(const std::string& adresse, const std::string& id) {
    std::lock_guard gesperrt(zustand_->sperre);
    Zustand::Bestand& bestand = zustand_->bestaende[adresse];
    bestand.gruppen[id].geloescht = true;
    Zustand::gruppe_melden(bestand, id);
}

std::int64_t Kontodienst::baustein_setzen(const std::string& adresse, const std::string& id,
                                          const std::string& gruppe_id, const std::string& dateiname,
                                          const std::string& inhalt) {
    std::lock_guard gesperrt(zustand_->sperre);
    return zustand_->baustein_aendern(zustand_->bestaende[adresse], id, gruppe_id, dateiname, inhalt);
}

void Kontodienst::baustein_loeschen(const std::string& adresse, const std::string& id) {
    std::lock_guard gesperrt(zustand_->sperre);
    Zustand::Bestand& bestand = zustand_->bestaende[adresse];
    bestand.bausteine.at(id).geloescht = true;
    Zustand::baustein_melden(bestand, id);
}

std::map<std::string, Kontodienst::Gruppe> Kontodienst::gruppen(const std::string& adresse) const {
    std::lock_guard gesperrt(zustand_->sperre);
    const auto bestand = zustand_->bestaende.find(adresse);
    return bestand == zustand_->bestaende.end() ? std::map<std::string, Gruppe>{} : bestand->second.gruppen;
}

std::map<std::string, Kontodienst::Baustein> Kontodienst::bausteine(const std::string& adresse) const {
    std::lock_guard gesperrt(zustand_->sperre);
    const auto bestand = zustand_->bestaende.find(adresse);
    return bestand == zustand_->bestaende.end() ? std::map<std::string, Baustein>{} : bestand->second.bausteine;
}

std::map<std::string, std::string> Kontodienst::inhalte(const std::string& adresse) const {
    std::map<std::string, std::string> ergebnis;
    const std::map<std::string, Gruppe> alle_gruppen = gruppen(adresse);
    for (const auto& [id, baustein] : bausteine(adresse)) {
        if (baustein.geloescht) continue;
        const auto gruppe = alle_gruppen.find(baustein.gruppe_id);
        const std::string ordner = gruppe == alle_gruppen.end() ? "?" : gruppe->second.ordnername;
        ergebnis[ordner + "/" + baustein.dateiname] = baustein.inhalt;
    }
    return ergebnis;
}

std::int64_t Kontodienst::folge(const std::string& adresse) const {
    std::lock_guard gesperrt(zustand_->sperre);
    const auto bestand = zustand_->bestaende.find(adresse);
    return bestand == zustand_->bestaende.end() ? 0 : static_cast<std::int64_t>(bestand->second.feed.size());
}

}  // namespace kerbo::test
