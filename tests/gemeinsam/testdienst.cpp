// The loopback service on cpp-httplib: every method goes to one handler that logs the request, applies a fault
// or hands the request to the first matching route.
#include "tests/gemeinsam/testdienst.hpp"

#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string_view>
#include <thread>

#include "tests/gemeinsam/zertifikate.hpp"

namespace kerbo::test {
namespace {

// "*" takes one path segment or part of it, "**" anything; every other character stands for itself.
std::regex muster_als_regex(std::string_view muster) {
    std::string text;
    for (std::size_t i = 0; i < muster.size(); ++i) {
        const char zeichen = muster[i];
        if (zeichen == '*') {
            if (i + 1 < muster.size() && muster[i + 1] == '*') {
                text += "(.*)";
                ++i;
            } else {
                text += "([^/]*)";
            }
        } else {
            if (std::string_view("\\^$.|?+()[]{}").find(zeichen) != std::string_view::npos) text += '\\';
            text += zeichen;
        }
    }
    return std::regex(text);
}

bool passt(const std::regex& muster, const std::string& pfad, std::vector<std::string>* teile = nullptr) {
    std::smatch treffer;
    if (!std::regex_match(pfad, treffer, muster)) return false;
    if (teile != nullptr) {
        for (std::size_t i = 1; i < treffer.size(); ++i) teile->push_back(treffer[i].str());
    }
    return true;
}

std::uint16_t port_von(const sockaddr_storage& adresse) {
    if (adresse.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(adresse).sin_port);
    if (adresse.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(adresse).sin6_port);
    return 0;
}

// The plain listener's connection has no TLS object that names its socket: find our end of it by its ports.
int socket_suchen(int eigener_port, int fremder_port) {
    std::error_code fehler;
    for (const auto& eintrag : std::filesystem::directory_iterator("/proc/self/fd", fehler)) {
        const int fd = std::atoi(eintrag.path().filename().c_str());
        sockaddr_storage eigen{};
        sockaddr_storage fremd{};
        socklen_t laenge = sizeof eigen;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&eigen), &laenge) != 0) continue;
        laenge = sizeof fremd;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&fremd), &laenge) != 0) continue;
        if (port_von(eigen) == eigener_port && port_von(fremd) == fremder_port) return fd;
    }
    return -1;
}

std::optional<std::string> kopfzeile(const httplib::Request& anfrage, const char* name) {
    if (!anfrage.has_header(name)) return std::nullopt;
    return anfrage.get_header_value(name);
}

}  // namespace

Antwort Antwort::json(int status, std::string koerper) {
    Antwort antwort;
    antwort.status = status;
    antwort.koerper = std::move(koerper);
    return antwort;
}

Antwort Antwort::weiterleitung(int status, std::string ziel) {
    Antwort antwort = json(status, "");
    antwort.content_type.clear();
    antwort.kopfzeilen.emplace_back("Location", std::move(ziel));
    return antwort;
}

Antwort Antwort::mit_groesse(int status, std::size_t bytes) {
    return json(status, "\"" + std::string(std::max<std::size_t>(bytes, 2) - 2, 'a') + "\"");
}

Antwort Antwort::kein_utf8(int status) {
    return json(status, "{\"fehler\":\"kaputt\xC3\x28\"}");
}

struct Testdienst::Innen {
    struct RouteEintrag {
        std::string methode;
        std::regex muster;
        Route route;
    };
    struct StoerungEintrag {
        Stoerung stoerung;
        std::regex muster;
        std::size_t gezaehlt = 0;
    };

    Zugang zugang = Zugang::https;
    std::unique_ptr<httplib::Server> server;
    int port = -1;
    std::thread faden;

    mutable std::mutex sperre;
    mutable std::condition_variable signal;
    std::vector<RouteEintrag> routen;
    Route rueckfall;
    std::vector<StoerungEintrag> stoerungen;
    std::vector<Anfrage> protokoll;
    std::size_t gehalten = 0;
    std::uint64_t freigaben = 0;
    bool ende = false;

    void bearbeiten(const httplib::Request& roh, httplib::Response& res);
    std::optional<Stoerung::Art> stoerung_zaehlen(const Anfrage& anfrage);
    Antwort weiterreichen(Anfrage anfrage);
    void halten(std::optional<std::chrono::milliseconds> dauer);
    void trennen(const httplib::Request& roh) const;
};

void Testdienst::Innen::bearbeiten(const httplib::Request& roh, httplib::Response& res) {
    Anfrage anfrage;
    anfrage.methode = roh.method;
    anfrage.ziel = roh.target;
    anfrage.pfad = roh.path;
    anfrage.geraet = kopfzeile(roh, "Kerbo-Geraet");
    anfrage.user_agent = kopfzeile(roh, "User-Agent");
    anfrage.content_type = kopfzeile(roh, "Content-Type");
    anfrage.accept = kopfzeile(roh, "Accept");
    for (const auto& [name, wert] : roh.headers) {
        // httplib adds the connection's addresses as headers of its own.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        anfrage.kopfzeilen.emplace_back(name, wert);
    }
    anfrage.koerper = roh.body;
    anfrage.fremder_port = roh.remote_port;
    {
        std::lock_guard sperre_gehalten(sperre);
        protokoll.push_back(anfrage);
    }
    signal.notify_all();

    const auto schreiben = [&res](const Antwort& antwort) {
        res.status = antwort.status;
        for (const auto& [name, wert] : antwort.kopfzeilen) res.set_header(name, wert);
        if (antwort.content_type.empty())
            res.body = antwort.koerper;
        else
            res.set_content(antwort.koerper, antwort.content_type);
    };

    const auto stoerung = stoerung_zaehlen(anfrage);
    if (!stoerung) {
        schreiben(weiterreichen(std::move(anfrage)));
        return;
    }
    if (const auto* antwort = std::get_if<Antwort>(&*stoerung)) {
        schreiben(*antwort);
    } else if (const auto* verzoegerung = std::get_if<Verzoegerung>(&*stoerung)) {
        halten(verzoegerung->dauer);
        schreiben(weiterreichen(std::move(anfrage)));
    } else if (const auto* teil = std::get_if<Teilkoerper>(&*stoerung)) {
        const Antwort antwort = weiterreichen(std::move(anfrage));
        res.status = antwort.status;
        for (const auto& [name, wert] : antwort.kopfzeilen) res.set_header(name, wert);
        auto koerper = std::make_shared<const std::string>(antwort.koerper);
        const std::size_t bytes = std::min(teil->bytes, koerper->size());
        res.set_content_provider(koerper->size(),
                                 antwort.content_type.empty() ? "application/octet-stream" : antwort.content_type,
                                 [this, koerper, bytes](std::size_t versatz, std::size_t, httplib::DataSink& senke) {
                                     if (versatz == 0 && bytes > 0) senke.write(koerper->data(), bytes);
                                     halten(std::nullopt);
                                     return false;  // the rest never comes: httplib closes the connection
                                 });
    } else {
        if (std::get<Schliessen>(*stoerung) == Schliessen::nach_aenderung) weiterreichen(std::move(anfrage));
        trennen(roh);
        res.status = 500;  // never reaches the client: the connection is gone
    }
}

std::optional<Stoerung::Art> Testdienst::Innen::stoerung_zaehlen(const Anfrage& anfrage) {
    std::lock_guard sperre_gehalten(sperre);
    std::optional<Stoerung::Art> treffer;
    for (StoerungEintrag& eintrag : stoerungen) {
        const Stoerung& s = eintrag.stoerung;
        if (!s.methode.empty() && s.methode != anfrage.methode) continue;
        if (!passt(eintrag.muster, anfrage.pfad)) continue;
        const std::size_t nummer = ++eintrag.gezaehlt;
        const bool getroffen = nummer >= s.nummer && (s.anzahl == 0 || nummer < s.nummer + s.anzahl);
        if (getroffen && !treffer) treffer = s.art;
    }
    return treffer;
}

Antwort Testdienst::Innen::weiterreichen(Anfrage anfrage) {
    Route route;
    {
        std::lock_guard sperre_gehalten(sperre);
        for (const RouteEintrag& eintrag : routen) {
            if (!eintrag.methode.empty() && eintrag.methode != anfrage.methode) continue;
            std::vector<std::string> teile;
            if (!passt(eintrag.muster, anfrage.pfad, &teile)) continue;
            anfrage.teile = std::move(teile);
            route = eintrag.route;
            break;
        }
        if (!route) route = rueckfall;
    }
    if (!route) {
        Antwort fehlt = Antwort::json(404, "");
        fehlt.content_type.clear();
        return fehlt;
    }
    return route(anfrage);
}

void Testdienst::Innen::halten(std::optional<std::chrono::milliseconds> dauer) {
    std::unique_lock sperre_gehalten(sperre);
    const std::uint64_t meine = freigaben;
    ++gehalten;
    signal.notify_all();
    const auto weiter = [&] { return ende || freigaben != meine; };
    if (dauer)
        signal.wait_for(sperre_gehalten, *dauer, weiter);
    else
        signal.wait(sperre_gehalten, weiter);
    --gehalten;
}

void Testdienst::Innen::trennen(const httplib::Request& roh) const {
    const int fd = roh.ssl != nullptr ? SSL_get_fd(roh.ssl) : socket_suchen(port, roh.remote_port);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

Testdienst::Testdienst(Zugang zugang) : innen_(std::make_unique<Innen>()) {
    innen_->zugang = zugang;
    if (zugang == Zugang::http) {
        innen_->server = std::make_unique<httplib::Server>();
    } else {
        const Zertifikate& zertifikate = Zertifikate::alle();
        const bool fremd = zugang == Zugang::https_fremd;
        innen_->server = std::make_unique<httplib::SSLServer>(zertifikate.server_zertifikat(fremd),
                                                              zertifikate.server_schluessel(fremd));
    }
    httplib::Server& server = *innen_->server;
    const auto handler = [innen = innen_.get()](const httplib::Request& roh, httplib::Response& res) {
        innen->bearbeiten(roh, res);
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);
    // An idle kept-alive connection holds a worker thread; the service must not wait long for it when it stops.
    server.set_keep_alive_timeout(1);
    // An answer goes out in several writes; without this the second waits for the client's delayed ACK (40 ms).
    server.set_tcp_nodelay(true);

    innen_->port = server.bind_to_any_port(zugang == Zugang::https_anderer_name ? "127.0.0.2" : "127.0.0.1");
    if (innen_->port < 0) {
        std::fprintf(stderr, "test service: no free port on the loopback address\n");
        std::abort();
    }
    innen_->faden = std::thread([&server] { server.listen_after_bind(); });
    // stop() only ends a loop that runs; the socket already listens, so this wait is short.
    const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.is_running()) {
        if (std::chrono::steady_clock::now() > grenze) {
            std::fprintf(stderr, "test service: the listener did not start\n");
            std::abort();
        }
        std::this_thread::yield();
    }
}

Testdienst::~Testdienst() {
    {
        std::lock_guard sperre(innen_->sperre);
        innen_->ende = true;
    }
    innen_->signal.notify_all();
    innen_->server->stop();
    innen_->faden.join();
}

std::string Testdienst::basis() const {
    return std::string(innen_->zugang == Zugang::http ? "http" : "https") + "://" +
           (innen_->zugang == Zugang::https_anderer_name ? "127.0.0.2:" : "127.0.0.1:") + std::to_string(innen_->port);
}

int Testdienst::port() const {
    return innen_->port;
}

void Testdienst::route(std::string methode, std::string muster, Route route) {
    std::lock_guard sperre(innen_->sperre);
    innen_->routen.push_back({std::move(methode), muster_als_regex(muster), std::move(route)});
}

void Testdienst::rueckfall(Route route) {
    std::lock_guard sperre(innen_->sperre);
    innen_->rueckfall = std::move(route);
}

void Testdienst::stoerung(Stoerung stoerung) {
    std::lock_guard sperre(innen_->sperre);
    std::regex muster = muster_als_regex(stoerung.muster);
    innen_->stoerungen.push_back({std::move(stoerung), std::move(muster), 0});
}

std::vector<Anfrage> Testdienst::anfragen() const {
    std::lock_guard sperre(innen_->sperre);
    return innen_->protokoll;
}

bool Testdienst::auf_anfragen_warten(std::size_t anzahl, std::chrono::milliseconds grenze) const {
    std::unique_lock sperre(innen_->sperre);
    return innen_->signal.wait_for(sperre, grenze, [&] { return innen_->protokoll.size() >= anzahl; });
}

bool Testdienst::auf_gehaltene_warten(std::size_t anzahl, std::chrono::milliseconds grenze) const {
    std::unique_lock sperre(innen_->sperre);
    return innen_->signal.wait_for(sperre, grenze, [&] { return innen_->gehalten >= anzahl; });
}

void Testdienst::freigeben() {
    {
        std::lock_guard sperre(innen_->sperre);
        ++innen_->freigaben;
    }
    innen_->signal.notify_all();
}

}  // namespace kerbo::test
