// The folder watcher on Linux: inotify watches on the folder and every folder below it, added as folders appear.
#include "plattform/ordnerbeobachter.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace kerbo::plattform {
namespace {

constexpr std::uint32_t maske = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

class InotifyBeobachter final : public Ordnerbeobachter {
  public:
    InotifyBeobachter(std::filesystem::path wurzel, int inotify, int wecker, Aenderungsmelder melder)
        : wurzel_(std::move(wurzel)), inotify_(inotify), wecker_(wecker), melder_(std::move(melder)) {}

    ~InotifyBeobachter() override {
        if (faden_.joinable()) {
            const std::uint64_t eins = 1;
            [[maybe_unused]] const ssize_t n = ::write(wecker_, &eins, sizeof eins);
            faden_.join();
        }
        ::close(inotify_);
        ::close(wecker_);
    }

    // Watches the folder and, recursively, every folder below it. Folders watched before are walked again: one
    // renamed inside the tree gets its new path, and folders that appeared unnoticed get their watch. Within one
    // walk a folder (reached again through a link) is entered once.
    bool beobachten(const std::filesystem::path& ordner) {
        std::unordered_set<int> besucht;
        return beobachten(ordner, besucht);
    }

    void starten() {
        faden_ = std::thread([this] { schleife(); });
    }

  private:
    bool beobachten(const std::filesystem::path& ordner, std::unordered_set<int>& besucht) {
        const int wd = ::inotify_add_watch(inotify_, ordner.c_str(), maske);
        if (wd < 0) return false;
        if (!besucht.insert(wd).second) return true;
        ordner_.insert_or_assign(wd, ordner);
        std::error_code fehler;
        for (std::filesystem::directory_iterator it(ordner, fehler), ende; !fehler && it != ende;
             it.increment(fehler)) {
            std::error_code art_fehler;
            if (it->is_directory(art_fehler)) beobachten(it->path(), besucht);
        }
        return true;
    }

    void schleife() {
        alignas(inotify_event) char puffer[16384];
        pollfd quellen[2] = {{inotify_, POLLIN, 0}, {wecker_, POLLIN, 0}};
        while (true) {
            if (::poll(quellen, 2, -1) < 0) {
                if (errno == EINTR) continue;
                melder_();
                return;
            }
            if (quellen[1].revents != 0) return;
            const ssize_t gelesen = ::read(inotify_, puffer, sizeof puffer);
            if (gelesen <= 0) {
                if (gelesen < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                melder_();
                return;
            }
            for (ssize_t pos = 0; pos < gelesen;) {
                const auto* ereignis = reinterpret_cast<const inotify_event*>(puffer + pos);
                pos += static_cast<ssize_t>(sizeof(inotify_event) + ereignis->len);
                verarbeiten(*ereignis);
            }
        }
    }

    void verarbeiten(const inotify_event& ereignis) {
        if (ereignis.mask & IN_Q_OVERFLOW) {
            // Events were lost, new folders among them: walk the whole tree again.
            beobachten(wurzel_);
            melder_();
            return;
        }
        if (ereignis.mask & IN_IGNORED) {
            ordner_.erase(ereignis.wd);
            return;
        }
        const auto ordner = ordner_.find(ereignis.wd);
        if ((ereignis.mask & IN_ISDIR) && (ereignis.mask & (IN_CREATE | IN_MOVED_TO)) && ordner != ordner_.end() &&
            ereignis.len > 0) {
            beobachten(ordner->second / ereignis.name);
        }
        melder_();
    }

    const std::filesystem::path wurzel_;
    int inotify_;
    int wecker_;
    Aenderungsmelder melder_;
    std::unordered_map<int, std::filesystem::path> ordner_;
    std::thread faden_;
};

}  // namespace

std::unique_ptr<Ordnerbeobachter> ordner_beobachten(const std::filesystem::path& ordner, Aenderungsmelder melder) {
    std::error_code fehler;
    if (!std::filesystem::is_directory(ordner, fehler)) return nullptr;
    const int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify < 0) return nullptr;
    const int wecker = ::eventfd(0, EFD_CLOEXEC);
    if (wecker < 0) {
        ::close(inotify);
        return nullptr;
    }
    auto beobachter = std::make_unique<InotifyBeobachter>(ordner, inotify, wecker, std::move(melder));
    if (!beobachter->beobachten(ordner)) return nullptr;
    beobachter->starten();
    return beobachter;
}

}  // namespace kerbo::plattform
