// The account service client on one libcurl handle per client, so that the requests of one client share a
// connection: the request, the answer taken in up to its limit, and the outcome by status.
#include "app/konto/dienst/dienst.hpp"

#include <algorithm>
#include <charconv>
#include <memory>

#include "app/speicher/programm.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

using kern::Json;

struct ListeFreigeben {
    void operator()(curl_slist* liste) const { curl_slist_free_all(liste); }
};
using Kopfliste = std::unique_ptr<curl_slist, ListeFreigeben>;

// What one request has received so far.
struct Empfang {
    std::uint64_t grenze = 0;
    std::string koerper;
    bool zu_gross = false;
    // The status of the final answer once its status line arrived; 0 while nothing (or only an interim 1xx
    // answer) has come. It tells a request that got no answer from one whose body could not be taken in.
    long status = 0;
    bool weiterleitung = false;
};

bool ist_weiterleitung(long status) {
    return status >= 300 && status <= 399;
}

std::size_t kopfzeile_empfangen(char* daten, std::size_t, std::size_t anzahl, void* zeiger) {
    auto& empfang = *static_cast<Empfang*>(zeiger);
    const std::string_view zeile(daten, anzahl);
    if (zeile.starts_with("HTTP/")) {
        // "HTTP/1.1 200 OK" or "HTTP/2 200": the code follows the first blank.
        const std::size_t blank = zeile.find(' ');
        long status = 0;
        if (blank != std::string_view::npos) {
            const char* anfang = zeile.data() + blank + 1;
            std::from_chars(anfang, zeile.data() + zeile.size(), status);
        }
        empfang.status = status >= 200 ? status : 0;
        return anzahl;
    }
    // The blank line after the headers: a redirect's body is never read.
    if ((zeile == "\r\n" || zeile == "\n") && ist_weiterleitung(empfang.status)) {
        empfang.weiterleitung = true;
        return 0;
    }
    return anzahl;
}

std::size_t koerper_empfangen(char* daten, std::size_t, std::size_t anzahl, void* zeiger) {
    auto& empfang = *static_cast<Empfang*>(zeiger);
    if (ist_weiterleitung(empfang.status)) {
        empfang.weiterleitung = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (anzahl > empfang.grenze - empfang.koerper.size()) {
        empfang.zu_gross = true;
        return CURL_WRITEFUNC_ERROR;
    }
    empfang.koerper.append(daten, anzahl);
    return anzahl;
}

Json sortiert(const Json& wert) {
    if (wert.is_object()) {
        std::vector<std::pair<const std::string*, const Json*>> mitglieder;
        for (auto it = wert.begin(); it != wert.end(); ++it) mitglieder.emplace_back(&it.key(), &*it);
        // std::string compares as unsigned bytes: ascending byte order of the UTF-8 keys.
        std::ranges::sort(mitglieder, [](const auto& a, const auto& b) { return *a.first < *b.first; });
        Json ergebnis = Json::object();
        for (const auto& [name, inhalt] : mitglieder) ergebnis[*name] = sortiert(*inhalt);
        return ergebnis;
    }
    if (wert.is_array()) {
        Json ergebnis = Json::array();
        for (const Json& element : wert) ergebnis.push_back(sortiert(element));
        return ergebnis;
    }
    return wert;
}

bool nur_leerraum(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

Json als_json(std::string_view text) {
    if (nur_leerraum(text)) return nullptr;
    // A repeated member keeps its last value, as the records are read; a byte-order mark is no JSON.
    auto gelesen = kern::json_lesen_melden(text, [](const kern::Doppelstelle&) {});
    return gelesen ? std::move(*gelesen) : Json(nullptr);
}

DienstFehler dienst(std::string code, long status) {
    return {DienstFehler::Dienst{std::move(code), static_cast<std::uint16_t>(status)}};
}

std::expected<Json, DienstFehler> nach_status(long status, Json wert) {
    if (status == 200 || status == 201 || status == 204) return wert;
    std::string code = antwortcode(wert);
    switch (status) {
        case 401:
            if (code == "nicht_angemeldet") return fehlschlag<Json>(DienstFehler{DienstFehler::NichtAngemeldet{}});
            break;
        case 404:
            return fehlschlag<Json>(DienstFehler{DienstFehler::NichtGefunden{}});
        case 409: {
            if (code != "konflikt") return fehlschlag<Json>(DienstFehler{DienstFehler::Abgewiesen409{std::move(code)}});
            std::optional<Fassung> aktuell;
            if (wert.is_object()) {
                if (const auto gefunden = wert.find("aktuell"); gefunden != wert.end())
                    aktuell = fassung_lesen(*gefunden);
            }
            return fehlschlag<Json>(DienstFehler{DienstFehler::Konflikt{std::move(aktuell)}});
        }
        case 413:
        case 422:
            return fehlschlag<Json>(DienstFehler{DienstFehler::Abgelehnt{std::move(code)}});
        case 429:
            return fehlschlag<Json>(DienstFehler{DienstFehler::ZuViele{}});
        default:
            break;
    }
    return fehlschlag<Json>(dienst(std::move(code), status));
}

}  // namespace

DienstVerbindung::DienstVerbindung(std::optional<std::string> merkmal, Dienstzugang zugang)
    : zugang_(std::move(zugang)), merkmal_(std::move(merkmal)) {
    if (!netz_bereit()) return;
    agent_.reset(curl_easy_init());
    if (!agent_) return;
    CURL* c = agent_.get();
    sicher_einstellen(c, "kerbo/" + std::string(programmversion));
    if (!zugang_.ca_pem.empty()) ca_einstellen(c, zugang_.ca_pem);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(zugang_.zeitlimit.count()));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(zugang_.verbindungslimit.count()));
    // A proxy's answer to the tunnel request is no answer of the service.
    curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, kopfzeile_empfangen);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, koerper_empfangen);
}

DienstVerbindung::DienstVerbindung(DienstVerbindung&&) noexcept = default;
DienstVerbindung& DienstVerbindung::operator=(DienstVerbindung&&) noexcept = default;
DienstVerbindung::~DienstVerbindung() = default;

DienstVerbindung dienst_neu(std::optional<std::string> merkmal, Dienstzugang zugang) {
    return DienstVerbindung(std::move(merkmal), std::move(zugang));
}

std::vector<std::pair<std::string, std::string>> dienst_kopfzeilen(const DienstVerbindung& verbindung) {
    if (!verbindung.merkmal()) return {};
    return {{"Kerbo-Geraet", *verbindung.merkmal()}};
}

std::expected<Json, DienstFehler> dienst_anfrage(DienstVerbindung& verbindung, std::string_view methode,
                                                 std::string_view pfad, const std::optional<Json>& koerper,
                                                 std::uint64_t grenze) {
    CURL* c = verbindung.agent_.get();
    if (c == nullptr) return fehlschlag<Json>(DienstFehler{DienstFehler::Netz{}});

    const std::string adresse = verbindung.zugang_.basis_url + std::string(pfad);
    const bool mit_koerper = methode != "GET" && methode != "DELETE";
    const std::string text = mit_koerper ? (koerper ? anfragekoerper(*koerper) : "{}") : "";

    Kopfliste kopf;
    const auto anhaengen = [&kopf](const std::string& zeile) {
        curl_slist* neu = curl_slist_append(kopf.get(), zeile.c_str());
        if (neu == nullptr) return false;
        kopf.release();
        kopf.reset(neu);
        return true;
    };
    bool kopf_fertig = anhaengen("Expect:");
    if (mit_koerper) kopf_fertig = kopf_fertig && anhaengen("Content-Type: application/json; charset=utf-8");
    for (const auto& [name, wert] : dienst_kopfzeilen(verbindung)) {
        // "Name:" with nothing after it would remove the header; "Name;" sends it empty.
        kopf_fertig = kopf_fertig && anhaengen(wert.empty() ? name + ";" : name + ": " + wert);
    }
    if (!kopf_fertig) return fehlschlag<Json>(DienstFehler{DienstFehler::Netz{}});

    Empfang empfang;
    empfang.grenze = grenze;
    curl_easy_setopt(c, CURLOPT_URL, adresse.c_str());
    if (mit_koerper) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, text.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(text.size()));
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, methode == "PUT" ? "PUT" : nullptr);
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, methode == "DELETE" ? "DELETE" : nullptr);
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, kopf.get());
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(grenze));
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &empfang);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &empfang);

    const CURLcode ergebnis = curl_easy_perform(c);
    // The handle outlives this call: nothing of it may point into this frame any more.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);

    if (empfang.status == 0) return fehlschlag<Json>(DienstFehler{DienstFehler::Netz{}});
    if (ist_weiterleitung(empfang.status)) return fehlschlag<Json>(dienst("weiterleitung", empfang.status));
    if (ergebnis != CURLE_OK || empfang.zu_gross || !kern::unicode::ist_gueltig(empfang.koerper))
        return fehlschlag<Json>(dienst("antwort", empfang.status));
    return nach_status(empfang.status, als_json(empfang.koerper));
}

std::string anfragekoerper(const Json& wert) {
    return kern::json_eingerueckt(sortiert(wert));
}

std::string antwortcode(const Json& wert) {
    if (wert.is_object()) {
        if (const auto gefunden = wert.find("fehler"); gefunden != wert.end() && gefunden->is_string()) {
            const auto& code = gefunden->get_ref<const std::string&>();
            const bool erlaubt = std::ranges::all_of(
                code, [](char z) { return (z >= 'a' && z <= 'z') || (z >= '0' && z <= '9') || z == '_'; });
            if (!code.empty() && code.size() <= 40 && erlaubt) return code;
        }
    }
    return "unbekannt";
}

}  // namespace kerbo::app
