// One GET request through libcurl with the updater's fixed settings.
#include "app/aktualisierung/abruf.hpp"

#include <curl/curl.h>

#include <memory>
#include <optional>

#include "app/netz/netz.hpp"

namespace kerbo::app {
namespace {

struct Lauf {
    CURL* curl = nullptr;
    const Koerpersenke* senke = nullptr;
    std::uint64_t grenze = 0;
    std::uint64_t empfangen = 0;
    std::optional<Aktualisierungsfehler> fehler;
    std::stop_token halt;
};

std::size_t schreiben(char* daten, std::size_t, std::size_t anzahl, void* zeiger) {
    auto& lauf = *static_cast<Lauf*>(zeiger);
    long status = 0;
    curl_easy_getinfo(lauf.curl, CURLINFO_RESPONSE_CODE, &status);
    // The body of a refused answer is not read at all.
    if (status < 200 || status > 299) return CURL_WRITEFUNC_ERROR;
    lauf.empfangen += anzahl;
    if (lauf.empfangen > lauf.grenze) {
        lauf.fehler = Aktualisierungsfehler{Fehlerart::andere, "Antwort zu gross"};
        return CURL_WRITEFUNC_ERROR;
    }
    if (auto ergebnis = (*lauf.senke)(std::string_view(daten, anzahl)); !ergebnis) {
        lauf.fehler = std::move(ergebnis.error());
        return CURL_WRITEFUNC_ERROR;
    }
    return anzahl;
}

int fortschritt(void* zeiger, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Lauf*>(zeiger)->halt.stop_requested() ? 1 : 0;
}

struct ListeFreigeben {
    void operator()(curl_slist* liste) const { curl_slist_free_all(liste); }
};
struct UrlFreigeben {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

Aktualisierungsfehler netz(std::string meldung) {
    return {Fehlerart::netz, std::move(meldung)};
}

}  // namespace

bool adresse_gueltig(const std::string& adresse) {
    const std::unique_ptr<CURLU, UrlFreigeben> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, adresse.c_str(), 0) != CURLUE_OK) return false;
    char* host = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
    const bool mit_host = host != nullptr && *host != '\0';
    curl_free(host);
    return mit_host;
}

std::expected<long, Aktualisierungsfehler> abrufen(const std::string& adresse, std::string_view accept,
                                                   const Abrufeinstellungen& einstellungen, std::uint64_t grenze,
                                                   const Koerpersenke& senke, std::stop_token halt) {
    if (!netz_bereit()) return std::unexpected(netz("HTTPS-Bibliothek nicht bereit"));
    const CurlGriff curl(curl_easy_init());
    if (!curl) return std::unexpected(netz("HTTPS-Sitzung nicht angelegt"));
    const std::string accept_zeile = "Accept: " + std::string(accept);
    const std::unique_ptr<curl_slist, ListeFreigeben> kopf(curl_slist_append(nullptr, accept_zeile.c_str()));
    if (!kopf) return std::unexpected(netz("Kopfzeilen nicht angelegt"));

    Lauf lauf{curl.get(), &senke, grenze, 0, std::nullopt, std::move(halt)};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, adresse.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    sicher_einstellen(c, einstellungen.benutzeragent);
    if (!einstellungen.zertifikate.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, einstellungen.zertifikate.c_str());
    // An empty proxy switches proxies off, the proxy variables of the environment included.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(einstellungen.zeitlimit.count()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, kopf.get());
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(grenze));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, schreiben);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &lauf);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, fortschritt);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &lauf);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode ergebnis = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (lauf.fehler) return std::unexpected(std::move(*lauf.fehler));
    if (ergebnis == CURLE_FILESIZE_EXCEEDED)
        return std::unexpected(Aktualisierungsfehler{Fehlerart::andere, "Antwort zu gross"});
    // A refused answer ends the transfer at its first byte of body; its status is the result.
    if (ergebnis == CURLE_WRITE_ERROR && (status < 200 || status > 299) && status != 0) return status;
    if (ergebnis != CURLE_OK) return std::unexpected(netz(curl_easy_strerror(ergebnis)));
    return status;
}

}  // namespace kerbo::app
