// The folder watcher on Windows: ReadDirectoryChangesW on the whole tree, read overlapped on the watcher's own
// thread so that releasing the watcher can stop it at once.
#include "plattform/ordnerbeobachter.hpp"

#include <windows.h>

#include <thread>

namespace kerbo::plattform {
namespace {

constexpr DWORD filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                         FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

class Verzeichnisbeobachter final : public Ordnerbeobachter {
  public:
    Verzeichnisbeobachter(HANDLE ordner, HANDLE fertig, HANDLE halt, Aenderungsmelder melder)
        : ordner_(ordner), fertig_(fertig), halt_(halt), melder_(std::move(melder)) {}

    ~Verzeichnisbeobachter() override {
        if (faden_.joinable()) {
            SetEvent(halt_);
            faden_.join();
        }
        CloseHandle(ordner_);
        CloseHandle(fertig_);
        CloseHandle(halt_);
    }

    bool lesen() {
        ZeroMemory(&vorgang_, sizeof vorgang_);
        vorgang_.hEvent = fertig_;
        return ReadDirectoryChangesW(ordner_, puffer_, sizeof puffer_, TRUE, filter, nullptr, &vorgang_, nullptr) != 0;
    }

    void starten() {
        faden_ = std::thread([this] { schleife(); });
    }

  private:
    void schleife() {
        const HANDLE quellen[2] = {fertig_, halt_};
        while (true) {
            if (WaitForMultipleObjects(2, quellen, FALSE, INFINITE) != WAIT_OBJECT_0) break;
            DWORD gelesen = 0;
            if (GetOverlappedResult(ordner_, &vorgang_, &gelesen, FALSE) == 0) {
                // The folder went away or cannot be read any more: a change, and the end of watching.
                melder_();
                return;
            }
            if (gelesen == 0) {
                // Too many changes for the buffer: they were lost, which counts as a change.
                melder_();
            } else {
                for (DWORD pos = 0;;) {
                    const auto* eintrag = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(puffer_ + pos);
                    melder_();
                    if (eintrag->NextEntryOffset == 0) break;
                    pos += eintrag->NextEntryOffset;
                }
            }
            if (!lesen()) {
                melder_();
                return;
            }
        }
        // Stopped: the read still pending must end before its buffer goes.
        CancelIoEx(ordner_, &vorgang_);
        DWORD gelesen = 0;
        GetOverlappedResult(ordner_, &vorgang_, &gelesen, TRUE);
    }

    HANDLE ordner_;
    HANDLE fertig_;
    HANDLE halt_;
    Aenderungsmelder melder_;
    OVERLAPPED vorgang_{};
    alignas(DWORD) BYTE puffer_[65536];
    std::thread faden_;
};

}  // namespace

std::unique_ptr<Ordnerbeobachter> ordner_beobachten(const std::filesystem::path& ordner, Aenderungsmelder melder) {
    std::error_code fehler;
    if (!std::filesystem::is_directory(ordner, fehler)) return nullptr;
    const HANDLE griff =
        CreateFileW(ordner.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (griff == INVALID_HANDLE_VALUE) return nullptr;
    const HANDLE fertig = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE halt = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (fertig == nullptr || halt == nullptr) {
        CloseHandle(griff);
        if (fertig != nullptr) CloseHandle(fertig);
        if (halt != nullptr) CloseHandle(halt);
        return nullptr;
    }
    auto beobachter = std::make_unique<Verzeichnisbeobachter>(griff, fertig, halt, std::move(melder));
    if (!beobachter->lesen()) return nullptr;
    beobachter->starten();
    return beobachter;
}

}  // namespace kerbo::plattform
