// The single-instance guard on a Unix stream socket: the hand-over is a JSON-free list of NUL-ended texts (the
// working folder, then each argument), answered with one byte once the running launch has taken it.
#include "plattform/einzelinstanz.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kerbo::plattform {
namespace {

std::string fehlertext(std::string_view was) {
    return std::string(was) + ": " + std::strerror(errno);
}

struct Datei {
    int fd = -1;
    ~Datei() {
        if (fd >= 0) ::close(fd);
    }
    int loslassen() { return std::exchange(fd, -1); }
};

std::expected<sockaddr_un, std::string> adresse(const std::filesystem::path& pfad) {
    sockaddr_un adr{};
    adr.sun_family = AF_UNIX;
    const std::string text = pfad.string();
    if (text.empty() || text.size() >= sizeof(adr.sun_path)) return std::unexpected("socket path too long: " + text);
    std::memcpy(adr.sun_path, text.data(), text.size());
    return adr;
}

bool alles_schreiben(int fd, std::string_view daten) {
    while (!daten.empty()) {
        const ssize_t n = ::send(fd, daten.data(), daten.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        daten.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Bounded wait for the other side, so neither launch can hang on a peer that stopped.
bool warten(int fd, short ereignis) {
    pollfd p{fd, ereignis, 0};
    for (;;) {
        const int n = ::poll(&p, 1, 10000);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

}  // namespace

Instanzwache::Instanzwache(Instanzwache&& andere) noexcept
    : fd_(std::exchange(andere.fd_, -1)), pfad_(std::move(andere.pfad_)) {}

Instanzwache::~Instanzwache() {
    if (fd_ < 0) return;
    ::close(fd_);
    std::error_code ignoriert;
    std::filesystem::remove(pfad_, ignoriert);
}

std::expected<Uebergabe, std::string> Instanzwache::annehmen() const {
    return uebergabe_annehmen(fd_);
}

std::expected<Uebergabe, std::string> uebergabe_annehmen(int lauschend) {
    Datei verbindung{::accept4(lauschend, nullptr, nullptr, SOCK_CLOEXEC)};
    if (verbindung.fd < 0) return std::unexpected(fehlertext("accept"));
    std::string daten;
    char puffer[4096];
    for (;;) {
        if (!warten(verbindung.fd, POLLIN)) return std::unexpected("the second launch sent nothing");
        const ssize_t n = ::recv(verbindung.fd, puffer, sizeof puffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(fehlertext("recv"));
        if (n == 0) break;
        daten.append(puffer, static_cast<std::size_t>(n));
        if (daten.size() > (1u << 20)) return std::unexpected("the second launch sent too much");
    }
    Uebergabe uebergabe;
    bool erstes = true;
    std::size_t anfang = 0;
    for (std::size_t ende; (ende = daten.find('\0', anfang)) != std::string::npos; anfang = ende + 1) {
        std::string teil = daten.substr(anfang, ende - anfang);
        if (erstes) {
            uebergabe.ordner = std::move(teil);
            erstes = false;
        } else {
            uebergabe.argumente.push_back(std::move(teil));
        }
    }
    if (erstes || anfang != daten.size()) return std::unexpected("the second launch sent a broken hand-over");
    alles_schreiben(verbindung.fd, "1");
    return uebergabe;
}

std::expected<std::variant<Instanzwache, Uebergeben>, std::string> instanz_pruefen(const std::filesystem::path& socket,
                                                                                   const Uebergabe& uebergabe) {
    const auto adr = adresse(socket);
    if (!adr) return std::unexpected(adr.error());
    // Two rounds: a launch that loses the race to bind finds the winner listening on the second.
    for (int runde = 0; runde < 2; ++runde) {
        Datei client{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
        if (client.fd < 0) return std::unexpected(fehlertext("socket"));
        if (::connect(client.fd, reinterpret_cast<const sockaddr*>(&*adr), sizeof *adr) == 0) {
            std::string daten = uebergabe.ordner + '\0';
            for (const auto& argument : uebergabe.argumente) daten += argument + '\0';
            if (!alles_schreiben(client.fd, daten)) return std::unexpected(fehlertext("send"));
            ::shutdown(client.fd, SHUT_WR);
            char quittung = 0;
            if (!warten(client.fd, POLLIN) || ::recv(client.fd, &quittung, 1, 0) != 1) {
                return std::unexpected("the running kerbo did not take the hand-over");
            }
            return Uebergeben{};
        }
        if (errno != ECONNREFUSED && errno != ENOENT) return std::unexpected(fehlertext("connect"));
        // Nobody listens: a file left by a launch that ended is replaced.
        if (errno == ECONNREFUSED) ::unlink(socket.c_str());
        Datei server{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
        if (server.fd < 0) return std::unexpected(fehlertext("socket"));
        if (::bind(server.fd, reinterpret_cast<const sockaddr*>(&*adr), sizeof *adr) != 0) {
            if (errno == EADDRINUSE) continue;
            return std::unexpected(fehlertext("bind"));
        }
        if (::listen(server.fd, 8) != 0) return std::unexpected(fehlertext("listen"));
        return Instanzwache(server.loslassen(), socket);
    }
    return std::unexpected("another launch holds the socket but does not answer: " + socket.string());
}

}  // namespace kerbo::plattform
