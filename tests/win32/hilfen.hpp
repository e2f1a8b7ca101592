// Helpers of the Windows tests: waiting on an observable state with a bound, a temporary folder, and the other
// program (gegenstelle.exe beside the test program) started with its ready and end events.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kerbo::plattform::win32::test {

using namespace std::chrono_literals;

// Long enough never to be reached when Windows behaves; only a failing test waits that long.
inline constexpr std::chrono::milliseconds grenze = 10s;

template <class Bedingung>
bool warten_bis(Bedingung bedingung, std::chrono::milliseconds bis = grenze) {
    const auto ende = std::chrono::steady_clock::now() + bis;
    while (!bedingung()) {
        if (std::chrono::steady_clock::now() > ende) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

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

}  // namespace kerbo::plattform::win32::test
