// The folder watcher on Linux: inotify watches on the base folder and on the group folders directly in it, added
// and dropped as group folders come and go.
#include "plattform/ordnerbeobachter.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace kerbo::plattform {
namespace {

std::error_code systemfehler() {
    return {errno, std::generic_category()};
}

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

    // Watches the folder itself and every folder directly in it whose name does not begin with "." (a linked one
    // included): what the loader reads, and nothing deeper, so a link to a large tree costs one watch. Walked
    // again after lost notifications, so folders that appeared unnoticed get their watch and vanished ones lose it.
    // Fails when the folder, or a group folder for want of watches or memory, cannot be watched.
    std::expected<void, std::error_code> beobachten() {
        wurzel_wd_ = ::inotify_add_watch(inotify_, wurzel_.c_str(), maske);
        if (wurzel_wd_ < 0) return std::unexpected(systemfehler());
        std::unordered_set<std::string> vorhanden;
        std::error_code fehler;
        for (std::filesystem::directory_iterator it(wurzel_, fehler), ende; !fehler && it != ende;
             it.increment(fehler)) {
            const std::string name = it->path().filename().native();
            const auto beobachtet = gruppe_beobachten(name);
            if (!beobachtet) return std::unexpected(beobachtet.error());
            if (*beobachtet) vorhanden.insert(name);
        }
        for (auto it = gruppen_.begin(); it != gruppen_.end();) {
            it = vorhanden.contains(it->first) ? std::next(it) : gruppe_vergessen(it);
        }
        return {};
    }

    void starten() {
        faden_ = std::thread([this] { schleife(); });
    }

  private:
    using Gruppen = std::unordered_map<std::string, int>;

    // Watches the entry of the base folder with this name when it is a group folder; whether it is watched. The
    // system's limits are an error; a folder that cannot be opened is left out, as the loader leaves it out.
    std::expected<bool, std::error_code> gruppe_beobachten(const std::string& name) {
        std::error_code fehler;
        if (name.starts_with('.') || !std::filesystem::is_directory(wurzel_ / name, fehler)) return false;
        const int wd = ::inotify_add_watch(inotify_, (wurzel_ / name).c_str(), maske);
        if (wd < 0) {
            if (errno == ENOSPC || errno == ENOMEM) return std::unexpected(systemfehler());
            return false;
        }
        gruppen_.insert_or_assign(name, wd);
        return true;
    }

    // Drops the watch of a group that went away, unless another name (a link) or the base folder itself still leads
    // to the same folder.
    Gruppen::iterator gruppe_vergessen(Gruppen::iterator gruppe) {
        const int wd = gruppe->second;
        auto naechste = gruppen_.erase(gruppe);
        const bool geteilt =
            wd == wurzel_wd_ ||
            std::any_of(gruppen_.begin(), gruppen_.end(), [wd](const auto& eintrag) { return eintrag.second == wd; });
        if (!geteilt) ::inotify_rm_watch(inotify_, wd);
        return naechste;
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
            // Events were lost, new group folders among them: look at the base folder again.
            (void)beobachten();
            melder_();
            return;
        }
        if (ereignis.mask & IN_IGNORED) return;
        if (ereignis.wd == wurzel_wd_ && ereignis.len > 0) {
            const std::string name = ereignis.name;
            // A folder, or a link to one, that appears in the base folder is a group; one that goes is not.
            // A group that cannot be watched once running is not watched; the change itself is still reported.
            if (ereignis.mask & (IN_CREATE | IN_MOVED_TO)) (void)gruppe_beobachten(name);
            if (ereignis.mask & (IN_DELETE | IN_MOVED_FROM)) {
                if (const auto gruppe = gruppen_.find(name); gruppe != gruppen_.end()) gruppe_vergessen(gruppe);
            }
        }
        melder_();
    }

    const std::filesystem::path wurzel_;
    int inotify_;
    int wecker_;
    Aenderungsmelder melder_;
    int wurzel_wd_ = -1;
    Gruppen gruppen_;  // name in the base folder → its watch
    std::thread faden_;
};

}  // namespace

std::expected<std::unique_ptr<Ordnerbeobachter>, std::error_code> ordner_beobachten(const std::filesystem::path& ordner,
                                                                                    Aenderungsmelder melder) {
    std::error_code fehler;
    const bool ist_ordner = std::filesystem::is_directory(ordner, fehler);
    if (fehler) return std::unexpected(fehler);
    if (!ist_ordner) return std::unexpected(std::make_error_code(std::errc::not_a_directory));
    const int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify < 0) return std::unexpected(systemfehler());
    const int wecker = ::eventfd(0, EFD_CLOEXEC);
    if (wecker < 0) {
        const std::error_code grund = systemfehler();
        ::close(inotify);
        return std::unexpected(grund);
    }
    auto beobachter = std::make_unique<InotifyBeobachter>(ordner, inotify, wecker, std::move(melder));
    if (auto beobachtet = beobachter->beobachten(); !beobachtet) return std::unexpected(beobachtet.error());
    beobachter->starten();
    return beobachter;
}

}  // namespace kerbo::plattform
