// One resident program per user: the first launch listens on a socket of its own, a later launch hands its
// arguments and working folder to it and ends. Needs no display, so a second launch works without one.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace kerbo::plattform {

struct Uebergabe {
    std::vector<std::string> argumente;
    std::string ordner;
};

// The first launch's end of the guard: the listening socket, closed with the object, and its file, removed with it
// while it is still this socket's (device and inode of the file as bound).
class Instanzwache {
  public:
    Instanzwache(int fd, std::filesystem::path pfad, std::uint64_t geraet, std::uint64_t knoten)
        : fd_(fd), pfad_(std::move(pfad)), geraet_(geraet), knoten_(knoten) {}
    Instanzwache(Instanzwache&& andere) noexcept;
    Instanzwache& operator=(Instanzwache&&) = delete;
    ~Instanzwache();

    // Readable when a later launch has connected.
    int fd() const { return fd_; }
    // Takes one waiting launch's hand-over; the error describes a connection that broke off or sent garbage.
    std::expected<Uebergabe, std::string> annehmen() const;

  private:
    int fd_;
    std::filesystem::path pfad_;
    std::uint64_t geraet_;
    std::uint64_t knoten_;
};

// Takes one waiting launch's hand-over from a listening socket.
std::expected<Uebergabe, std::string> uebergabe_annehmen(int lauschend);

struct Uebergeben {};  // another launch runs and has the hand-over

// Becomes the guard, or hands the arguments and the working folder to the launch that holds it. Launches take turns
// through a lock file beside the socket, so of launches at the same moment exactly one becomes the guard. A socket
// file left by a launch that ended is replaced. The error describes why neither worked.
std::expected<std::variant<Instanzwache, Uebergeben>, std::string> instanz_pruefen(const std::filesystem::path& socket,
                                                                                   const Uebergabe& uebergabe);

}  // namespace kerbo::plattform
