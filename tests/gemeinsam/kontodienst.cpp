// The account service's model: its state under one mutex, shared with the routes that the Testdienst runs.
#include "tests/gemeinsam/kontodienst.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>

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
        Antwort leer = Antwort::json(204, "");
        leer.content_type.clear();
        return leer;
    });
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

}  // namespace kerbo::test
