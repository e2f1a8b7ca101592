// The folder watcher on Windows: ReadDirectoryChangesW on the base folder and on each group folder directly in it,
// every one without its subtree, all completing on one completion port that the watcher's own thread waits on.
#include "plattform/ordnerbeobachter.hpp"

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>

namespace kerbo::plattform {
namespace {

constexpr DWORD filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                         FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

// The completion key that ends the thread; every watch has its own address as key.
constexpr ULONG_PTR halt = 0;

std::error_code letzter_fehler() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// Errors that say the system ran out of what watching needs, rather than that one folder cannot be watched.
bool grenze_erreicht(const std::error_code& fehler) {
    switch (fehler.value()) {
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES:
        case ERROR_NOT_ENOUGH_QUOTA:
            return true;
        default:
            return false;
    }
}

// One watched folder with its read under way. It stays alive until the system has given its read back, since
// the read writes into its buffer and its OVERLAPPED.
struct Wache {
    HANDLE ordner = INVALID_HANDLE_VALUE;
    std::wstring name;  // in the base folder; empty for the base folder itself
    OVERLAPPED vorgang{};
    bool geschlossen = false;
    alignas(DWORD) BYTE puffer[16384];

    ~Wache() {
        if (ordner != INVALID_HANDLE_VALUE) CloseHandle(ordner);
    }

    bool lesen() {
        ZeroMemory(&vorgang, sizeof vorgang);
        return ReadDirectoryChangesW(ordner, puffer, sizeof puffer, FALSE, filter, nullptr, &vorgang, nullptr) != 0;
    }

    // Ends the read under way; its completion still arrives, and only then may the watch go.
    void schliessen() {
        if (geschlossen) return;
        geschlossen = true;
        CancelIoEx(ordner, nullptr);
    }
};

class Verzeichnisbeobachter final : public Ordnerbeobachter {
  public:
    Verzeichnisbeobachter(std::filesystem::path wurzel, HANDLE port, Aenderungsmelder melder)
        : wurzel_(std::move(wurzel)), port_(port), melder_(std::move(melder)) {}

    ~Verzeichnisbeobachter() override {
        if (faden_.joinable()) {
            PostQueuedCompletionStatus(port_, 0, halt, nullptr);
            faden_.join();
        } else {
            alle_schliessen();
            abwarten();
        }
        CloseHandle(port_);
    }

    // Watches the base folder; fails with the system's error.
    std::expected<void, std::error_code> wurzel_beobachten() {
        auto wache = oeffnen(wurzel_, {});
        if (!wache) return std::unexpected(wache.error());
        wurzel_wache_ = wache->get();
        wachen_.emplace(wurzel_wache_, std::move(*wache));
        return {};
    }

    // Watches every folder directly in the base folder whose name does not begin with "." (a linked one included)
    // and forgets the watches of groups that went away: at the start, and again after lost notifications so that
    // folders that appeared unnoticed get their watch. Fails when the system's limits are reached.
    std::expected<void, std::error_code> gruppen_abgleichen() {
        std::unordered_set<std::wstring> vorhanden;
        std::error_code fehler;
        for (std::filesystem::directory_iterator it(wurzel_, fehler), ende; !fehler && it != ende;
             it.increment(fehler)) {
            std::wstring name = it->path().filename().native();
            const auto beobachtet = gruppe_beobachten(name);
            if (!beobachtet) return std::unexpected(beobachtet.error());
            if (*beobachtet) vorhanden.insert(std::move(name));
        }
        for (auto it = gruppen_.begin(); it != gruppen_.end();) {
            if (vorhanden.contains(it->first)) {
                ++it;
            } else {
                it->second->schliessen();
                it = gruppen_.erase(it);
            }
        }
        return {};
    }

    void starten() {
        faden_ = std::thread([this] { schleife(); });
    }

  private:
    std::expected<std::unique_ptr<Wache>, std::error_code> oeffnen(const std::filesystem::path& pfad,
                                                                   std::wstring name) {
        auto wache = std::make_unique<Wache>();
        wache->name = std::move(name);
        wache->ordner =
            CreateFileW(pfad.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (wache->ordner == INVALID_HANDLE_VALUE) return std::unexpected(letzter_fehler());
        if (CreateIoCompletionPort(wache->ordner, port_, reinterpret_cast<ULONG_PTR>(wache.get()), 0) == nullptr)
            return std::unexpected(letzter_fehler());
        if (!wache->lesen()) return std::unexpected(letzter_fehler());
        return wache;
    }

    // Watches the entry of the base folder with this name when it is a group folder; whether it is watched. The
    // system's limits are an error; a folder that cannot be opened is left out, as the loader leaves it out.
    std::expected<bool, std::error_code> gruppe_beobachten(const std::wstring& name) {
        if (name.starts_with(L'.')) return false;
        if (const auto gruppe = gruppen_.find(name); gruppe != gruppen_.end()) return true;
        const std::filesystem::path pfad = wurzel_ / name;
        std::error_code fehler;
        if (!std::filesystem::is_directory(pfad, fehler)) return false;
        auto wache = oeffnen(pfad, name);
        if (!wache) {
            if (grenze_erreicht(wache.error())) return std::unexpected(wache.error());
            return false;
        }
        gruppen_.emplace(name, wache->get());
        Wache* schluessel = wache->get();
        wachen_.emplace(schluessel, std::move(*wache));
        return true;
    }

    void gruppe_vergessen(const std::wstring& name) {
        const auto gruppe = gruppen_.find(name);
        if (gruppe == gruppen_.end()) return;
        gruppe->second->schliessen();
        gruppen_.erase(gruppe);
    }

    void alle_schliessen() {
        gruppen_.clear();
        for (auto& [schluessel, wache] : wachen_) wache->schliessen();
    }

    void schleife() {
        while (true) {
            DWORD gelesen = 0;
            ULONG_PTR schluessel = halt;
            OVERLAPPED* vorgang = nullptr;
            const bool erfolg = GetQueuedCompletionStatus(port_, &gelesen, &schluessel, &vorgang, INFINITE) != 0;
            if (vorgang == nullptr) {
                if (erfolg) break;
                // The port itself failed: nothing can be waited for any more, and changes go unseen from now on.
                melder_();
                return;
            }
            const auto gefunden = wachen_.find(reinterpret_cast<Wache*>(schluessel));
            if (gefunden == wachen_.end()) continue;
            Wache& wache = *gefunden->second;
            if (wache.geschlossen) {
                wachen_.erase(gefunden);
                continue;
            }
            if (erfolg) {
                if (&wache == wurzel_wache_) {
                    wurzel_melden(wache, gelesen);
                } else {
                    gruppe_melden(wache, gelesen);
                }
                if (wache.geschlossen || wache.lesen()) continue;
            }
            // The folder went away or cannot be read any more: a change. The base folder's end is the end of
            // watching; a group's end is that of its watch.
            melder_();
            const bool wurzel = &wache == wurzel_wache_;
            gruppe_vergessen(wache.name);
            wachen_.erase(gefunden);
            if (wurzel) break;
        }
        alle_schliessen();
        abwarten();
    }

    // Waits until the system has given back every read of the closed watches: each one writes into its watch
    // until then.
    void abwarten() {
        while (!wachen_.empty()) {
            DWORD gelesen = 0;
            ULONG_PTR schluessel = halt;
            OVERLAPPED* vorgang = nullptr;
            const bool erfolg = GetQueuedCompletionStatus(port_, &gelesen, &schluessel, &vorgang, INFINITE) != 0;
            if (vorgang == nullptr) {
                if (!erfolg) return;
                continue;
            }
            wachen_.erase(reinterpret_cast<Wache*>(schluessel));
        }
    }

    // A folder's own "modified" says only that something in it changed: in a group folder that is deeper than the
    // loader reads, and in the base folder the group's own watch reports it.
    static bool zaehlt(const std::filesystem::path& ordner, DWORD art, const std::wstring& name) {
        if (art != FILE_ACTION_MODIFIED) return true;
        const DWORD attribute = GetFileAttributesW((ordner / name).c_str());
        return attribute == INVALID_FILE_ATTRIBUTES || (attribute & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    template <class Eintrag>
    static void eintraege(const Wache& wache, DWORD gelesen, Eintrag eintrag) {
        for (DWORD pos = 0; pos < gelesen;) {
            const auto* satz = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(wache.puffer + pos);
            eintrag(satz->Action, std::wstring(satz->FileName, satz->FileNameLength / sizeof(wchar_t)));
            if (satz->NextEntryOffset == 0) break;
            pos += satz->NextEntryOffset;
        }
    }

    void wurzel_melden(const Wache& wache, DWORD gelesen) {
        if (gelesen == 0) {
            // More changes than the buffer holds: they were lost, new group folders among them.
            (void)gruppen_abgleichen();
            melder_();
            return;
        }
        eintraege(wache, gelesen, [this](DWORD art, const std::wstring& name) {
            // A folder, or a link to one, that appears in the base folder is a group; one that goes is not. A
            // group that cannot be watched once running is not watched; the change itself is still reported.
            if (art == FILE_ACTION_REMOVED || art == FILE_ACTION_RENAMED_OLD_NAME) gruppe_vergessen(name);
            if (art == FILE_ACTION_ADDED || art == FILE_ACTION_RENAMED_NEW_NAME) (void)gruppe_beobachten(name);
            if (zaehlt(wurzel_, art, name)) melder_();
        });
    }

    void gruppe_melden(const Wache& wache, DWORD gelesen) {
        if (gelesen == 0) {
            melder_();
            return;
        }
        const std::filesystem::path ordner = wurzel_ / wache.name;
        eintraege(wache, gelesen, [&](DWORD art, const std::wstring& name) {
            if (zaehlt(ordner, art, name)) melder_();
        });
    }

    const std::filesystem::path wurzel_;
    HANDLE port_;
    Aenderungsmelder melder_;
    std::map<Wache*, std::unique_ptr<Wache>> wachen_;  // every watch whose read may still be under way
    Wache* wurzel_wache_ = nullptr;
    std::map<std::wstring, Wache*> gruppen_;  // name in the base folder → its open watch
    std::thread faden_;
};

}  // namespace

std::expected<std::unique_ptr<Ordnerbeobachter>, std::error_code> ordner_beobachten(const std::filesystem::path& ordner,
                                                                                    Aenderungsmelder melder) {
    const DWORD art = GetFileAttributesW(ordner.c_str());
    if (art == INVALID_FILE_ATTRIBUTES) return std::unexpected(letzter_fehler());
    if ((art & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return std::unexpected(std::error_code(ERROR_DIRECTORY, std::system_category()));
    const HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    if (port == nullptr) return std::unexpected(letzter_fehler());
    auto beobachter = std::make_unique<Verzeichnisbeobachter>(ordner, port, std::move(melder));
    if (auto beobachtet = beobachter->wurzel_beobachten(); !beobachtet) return std::unexpected(beobachtet.error());
    if (auto beobachtet = beobachter->gruppen_abgleichen(); !beobachtet) return std::unexpected(beobachtet.error());
    beobachter->starten();
    return beobachter;
}

}  // namespace kerbo::plattform
