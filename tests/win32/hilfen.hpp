// Helpers of the Windows tests: the bound of their waits on an observable state, a temporary folder, and the other
// program (gegenstelle.exe beside the test program) started with its ready and end events.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plattform/tasten.hpp"
#include "plattform/zwischenablage.hpp"
#include "tests/gemeinsam/warten.hpp"
#include "tests/sim/hilfen.hpp"

namespace kerbo::plattform::win32::test {

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using sim::test::bytes;
using sim::test::druck;
using sim::test::ergebnis;
using sim::test::los;
using sim::test::utf16;
using sim::test::zustand;

// Long enough never to be reached when Windows behaves; only a failing test waits that long.
inline constexpr std::chrono::milliseconds grenze = 10s;

using kerbo::test::warten_bis;

inline std::filesystem::path programmordner() {
    wchar_t pfad[1024] = {};
    const DWORD laenge = GetModuleFileNameW(nullptr, pfad, 1024);
    return std::filesystem::path(std::wstring(pfad, laenge)).parent_path();
}

inline std::filesystem::path gegenstelle_pfad() {
    return programmordner() / L"gegenstelle.exe";
}

// A new empty folder below the temporary folder, removed with everything in it at the end.
class TempOrdner {
  public:
    TempOrdner() {
        static std::atomic<int> zaehler = 0;
        pfad_ = std::filesystem::temp_directory_path() /
                (L"kerbo-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++zaehler));
        std::filesystem::create_directories(pfad_);
    }
    ~TempOrdner() {
        std::error_code fehler;
        std::filesystem::remove_all(pfad_, fehler);
    }
    TempOrdner(const TempOrdner&) = delete;
    TempOrdner& operator=(const TempOrdner&) = delete;
    const std::filesystem::path& pfad() const { return pfad_; }

  private:
    std::filesystem::path pfad_;
};

// The other program in one of its modes. Started with events it waits for "ready"; ending sets "end" and waits
// for the program to exit.
class Gegenstelle {
  public:
    Gegenstelle(const std::wstring& modus, const std::vector<std::wstring>& argumente = {},
                const std::filesystem::path& programm = gegenstelle_pfad()) {
        static std::atomic<int> zaehler = 0;
        const std::wstring name =
            L"Local\\kerbo-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++zaehler);
        const bool mit_ereignissen = modus != L"tasten";
        std::wstring befehl = L"\"" + programm.native() + L"\" " + modus;
        if (mit_ereignissen) {
            bereit_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-bereit").c_str());
            ende_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-ende").c_str());
            befehl += L" " + name + L"-bereit " + name + L"-ende";
        }
        for (const std::wstring& a : argumente) befehl += L" " + a;
        STARTUPINFOW start{};
        start.cb = sizeof(start);
        PROCESS_INFORMATION info{};
        if (CreateProcessW(programm.c_str(), befehl.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                           &info) == 0) {
            ADD_FAILURE() << "the other program did not start: " << GetLastError();
            return;
        }
        CloseHandle(info.hThread);
        prozess_ = info.hProcess;
        pid_ = info.dwProcessId;
        if (mit_ereignissen) {
            HANDLE warten[] = {bereit_, prozess_};
            EXPECT_EQ(WaitForMultipleObjects(2, warten, FALSE, static_cast<DWORD>(grenze.count())), WAIT_OBJECT_0)
                << "the other program never got ready";
        }
    }
    ~Gegenstelle() { beenden(); }
    Gegenstelle(const Gegenstelle&) = delete;
    Gegenstelle& operator=(const Gegenstelle&) = delete;

    DWORD pid() const { return pid_; }

    // Asks it to stop and waits until it has; its exit code.
    DWORD beenden() {
        if (prozess_ == nullptr) return code_;
        if (ende_ != nullptr) SetEvent(ende_);
        if (WaitForSingleObject(prozess_, static_cast<DWORD>(grenze.count())) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the other program did not stop";
            TerminateProcess(prozess_, 99);
            WaitForSingleObject(prozess_, INFINITE);
        }
        GetExitCodeProcess(prozess_, &code_);
        CloseHandle(prozess_);
        prozess_ = nullptr;
        for (HANDLE* h : {&bereit_, &ende_})
            if (*h != nullptr) CloseHandle(std::exchange(*h, nullptr));
        return code_;
    }

  private:
    HANDLE prozess_ = nullptr;
    HANDLE bereit_ = nullptr;
    HANDLE ende_ = nullptr;
    DWORD pid_ = 0;
    DWORD code_ = 0;
};

// A 2x1 bitmap in 24 bits, as a packed DIB.
inline Zwischenablageblock dib() {
    BITMAPINFOHEADER kopf{};
    kopf.biSize = sizeof(kopf);
    kopf.biWidth = 2;
    kopf.biHeight = 1;
    kopf.biPlanes = 1;
    kopf.biBitCount = 24;
    kopf.biCompression = BI_RGB;
    Zwischenablageblock block(sizeof(kopf) + 8);
    std::memcpy(block.data(), &kopf, sizeof(kopf));
    const unsigned char punkte[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};
    std::memcpy(block.data() + sizeof(kopf), punkte, 8);
    return block;
}

// The extra information of the probe keys by which an observer shows that its hooks are in place.
inline constexpr std::uint64_t probemarke = 0x70726F6265;
inline constexpr std::uint16_t probetaste = 0x87;  // F24: no program here gives it a meaning

// Runs an observing loop on its own thread until destroyed. The observers get every record but the probes.
class Beobachtung {
  public:
    Beobachtung(
        std::shared_ptr<Tasten> tasten, Tastenmelder melder, Mausmelder maus = [](const Maussatz&) {})
        : tasten_(std::move(tasten)) {
        faden_ = std::jthread([this, melder = std::move(melder), maus = std::move(maus)] {
            ende_ = tasten_->beobachten(
                [this, melder](const Tastensatz& satz) {
                    if (satz.extra == probemarke) {
                        probe_gesehen_ = true;
                        return;
                    }
                    melder(satz);
                },
                maus);
            beendet_ = true;
        });
        // The hooks are in place once a probe key comes through; until then keep sending probes.
        const bool bereit = warten_bis(
            [this] {
                const Tastensatz probe[] = {druck(probetaste, probemarke), los(probetaste, probemarke)};
                tasten_->senden(probe);
                return probe_gesehen_.load();
            },
            grenze);
        EXPECT_TRUE(bereit) << "the hooks never saw a key";
    }
    ~Beobachtung() { beenden(); }
    Beobachtung(const Beobachtung&) = delete;
    Beobachtung& operator=(const Beobachtung&) = delete;

    // Ends the loop from this thread and waits for it; how it ended.
    Beobachtungsende beenden() {
        if (faden_.joinable()) {
            EXPECT_TRUE(warten_bis(
                [this] {
                    tasten_->beenden();
                    return beendet_.load();
                },
                grenze));
            faden_.join();
        }
        return ende_;
    }

  private:
    std::shared_ptr<Tasten> tasten_;
    std::atomic<bool> probe_gesehen_ = false;
    std::atomic<bool> beendet_ = false;
    Beobachtungsende ende_{};
    std::jthread faden_;
};

// Lines written from the observing thread and read from the test's.
class Zeilen {
  public:
    void schreiben(std::string zeile) {
        std::lock_guard sperre(sperre_);
        zeilen_.push_back(std::move(zeile));
    }
    std::vector<std::string> lesen() const {
        std::lock_guard sperre(sperre_);
        return zeilen_;
    }
    // Waits until there are that many lines; all of them.
    std::vector<std::string> warten(std::size_t anzahl) const {
        warten_bis([&] { return lesen().size() >= anzahl; }, grenze);
        return lesen();
    }

  private:
    mutable std::mutex sperre_;
    std::vector<std::string> zeilen_;
};

}  // namespace kerbo::plattform::win32::test
