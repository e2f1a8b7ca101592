// The single-instance guard on a Unix stream socket: the hand-over is a JSON-free list of NUL-ended texts (the
// working folder, then each argument), answered with one byte once the running launch has taken it.
#include "plattform/einzelinstanz.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

std::filesystem::path sperrpfad(const std::filesystem::path& socket) {
    std::filesystem::path pfad = socket;
    pfad += ".lock";
    return pfad;
}

// The lock beside the socket: a launch looks at the socket, replaces a file left by a program that ended, binds and
// listens only while it holds it, so no other launch ever finds the socket bound but not yet listening. The kernel
// lets go of it when its holder dies. Whoever removes the lock file does so while holding it; a launch that got the
// lock of a removed file therefore finds the path changed and takes the lock anew.
class Sperre {
  public:
    static std::expected<Sperre, std::string> nehmen(const std::filesystem::path& pfad) {
        // A try finds the file replaced only right after a guard removed it as it ended: never many in a row.
        for (int versuch = 0; versuch < 100; ++versuch) {
            Datei datei{::open(pfad.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)};
            if (datei.fd < 0) return std::unexpected(fehlertext("open " + pfad.string()));
            while (::flock(datei.fd, LOCK_EX) != 0) {
                if (errno != EINTR) return std::unexpected(fehlertext("flock " + pfad.string()));
            }
            struct stat offen {};
            struct stat jetzt {};
            if (::fstat(datei.fd, &offen) != 0) return std::unexpected(fehlertext("fstat " + pfad.string()));
            if (::lstat(pfad.c_str(), &jetzt) != 0) {
                if (errno != ENOENT) return std::unexpected(fehlertext("lstat " + pfad.string()));
            } else if (jetzt.st_dev == offen.st_dev && jetzt.st_ino == offen.st_ino) {
                return Sperre(datei.loslassen(), pfad);
            }
        }
        return std::unexpected("the lock file keeps being replaced: " + pfad.string());
    }
    Sperre(Sperre&& andere) noexcept : fd_(std::exchange(andere.fd_, -1)), pfad_(std::move(andere.pfad_)) {}
    Sperre& operator=(Sperre&&) = delete;
    ~Sperre() { freigeben(); }
    void freigeben() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }
    void entfernen() const { ::unlink(pfad_.c_str()); }

  private:
    Sperre(int fd, std::filesystem::path pfad) : fd_(fd), pfad_(std::move(pfad)) {}
    int fd_;
    std::filesystem::path pfad_;
};

}  // namespace

Instanzwache::Instanzwache(Instanzwache&& andere) noexcept
    : fd_(std::exchange(andere.fd_, -1)),
      pfad_(std::move(andere.pfad_)),
      geraet_(andere.geraet_),
      knoten_(andere.knoten_) {}

Instanzwache::~Instanzwache() {
    if (fd_ < 0) return;
    // Closed first: a launch that waits in connect while holding the lock is refused at once instead of waiting for
    // this guard, which would wait for the lock.
    ::close(fd_);
    const auto sperre = Sperre::nehmen(sperrpfad(pfad_));
    if (!sperre) return;
    // Another launch may have replaced a socket that stopped listening; its path is not this guard's to remove.
    struct stat info {};
    if (::lstat(pfad_.c_str(), &info) != 0 || info.st_dev != geraet_ || info.st_ino != knoten_) return;
    ::unlink(pfad_.c_str());
    sperre->entfernen();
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
    auto sperre = Sperre::nehmen(sperrpfad(socket));
    if (!sperre) return std::unexpected(sperre.error());
    Datei client{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (client.fd < 0) return std::unexpected(fehlertext("socket"));
    if (::connect(client.fd, reinterpret_cast<const sockaddr*>(&*adr), sizeof *adr) == 0) {
        // The running launch is found; the hand-over needs no lock, and a slow one must not hold up other launches.
        sperre->freigeben();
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
    // Nobody listens, and under the lock nobody is about to: the file was left by a program that ended.
    if (errno == ECONNREFUSED) ::unlink(socket.c_str());
    Datei server{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (server.fd < 0) return std::unexpected(fehlertext("socket"));
    if (::bind(server.fd, reinterpret_cast<const sockaddr*>(&*adr), sizeof *adr) != 0) {
        return std::unexpected(fehlertext("bind " + socket.string()));
    }
    struct stat info {};
    if (::listen(server.fd, 8) != 0 || ::lstat(socket.c_str(), &info) != 0) {
        const std::string fehler = fehlertext("listen " + socket.string());
        ::unlink(socket.c_str());
        return std::unexpected(fehler);
    }
    return Instanzwache(server.loslassen(), socket, info.st_dev, info.st_ino);
}

}  // namespace kerbo::plattform
