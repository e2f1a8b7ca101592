// Helpers of the tests on the X11 desktop: child programs with pipes, the target window, and an observation of
// the key stream on its own thread.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "plattform/x11/tastatur.hpp"
#include "tests/gemeinsam/prozess.hpp"
#include "tests/gemeinsam/warten.hpp"
#include "tests/x11/tipper.hpp"

namespace kerbo::x11test {

using namespace std::chrono_literals;

// Long enough never to be reached when the desktop behaves; only a failing test waits that long.
inline constexpr std::chrono::seconds grenze{20};

// A program running beside the test, fed on standard input; its standard output is collected line by line.
class Kind {
  public:
    Kind(const std::string& programm, const std::vector<std::string>& argumente,
         const std::map<std::string, std::string>& umgebung = {}) {
        int ein[2], aus[2];
        if (::pipe2(ein, O_CLOEXEC) != 0 || ::pipe2(aus, O_CLOEXEC) != 0) std::abort();
        const test::Aufruf aufruf(programm, argumente, umgebung);
        pid_ = ::fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            ::dup2(ein[0], STDIN_FILENO);
            ::dup2(aus[1], STDOUT_FILENO);
            ::execve(aufruf.argv[0], aufruf.argv.data(), aufruf.envp.data());
            ::_exit(127);
        }
        ::close(ein[0]);
        ::close(aus[1]);
        schreiben_ = ein[1];
        leser_ = std::thread([this, fd = aus[0]] { lesen(fd); });
    }
    ~Kind() { beenden(false); }
    Kind(const Kind&) = delete;
    Kind& operator=(const Kind&) = delete;

    pid_t pid() const { return pid_; }

    void senden(const std::string& zeile) {
        const std::string text = zeile + "\n";
        [[maybe_unused]] const ssize_t n = ::write(schreiben_, text.data(), text.size());
    }

    void eingabe_schliessen() {
        if (schreiben_ >= 0) ::close(schreiben_);
        schreiben_ = -1;
    }

    std::vector<std::string> zeilen() {
        std::lock_guard sperre(sperre_);
        return zeilen_;
    }

    // Waits until the predicate holds for the lines so far; false after the bound.
    bool warten(const std::function<bool(const std::vector<std::string>&)>& bedingung,
                std::chrono::milliseconds bis = grenze) {
        std::unique_lock sperre(sperre_);
        return wecker_.wait_for(sperre, bis, [&] { return bedingung(zeilen_); });
    }

    // Gently: asks it to quit and closes its input; otherwise: terminates it. It is killed when it does not end
    // within the bound.
    int beenden(bool sanft = true) {
        if (pid_ <= 0) return code_;
        if (schreiben_ >= 0) {
            if (sanft) senden("quit");
            ::close(schreiben_);
            schreiben_ = -1;
        }
        if (!sanft) ::kill(pid_, SIGTERM);
        int status = 0;
        if (!test::warten_bis([&] { return ::waitpid(pid_, &status, WNOHANG) != 0; },
                              sanft ? grenze : std::chrono::seconds(5))) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = 0;
        if (leser_.joinable()) leser_.join();
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code_;
    }

  private:
    void lesen(int fd) {
        std::string rest;
        char puffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, puffer, sizeof puffer);
            if (n <= 0) break;
            rest.append(puffer, static_cast<std::size_t>(n));
            std::size_t zeilenende;
            std::lock_guard sperre(sperre_);
            while ((zeilenende = rest.find('\n')) != std::string::npos) {
                zeilen_.push_back(rest.substr(0, zeilenende));
                rest.erase(0, zeilenende + 1);
            }
            wecker_.notify_all();
        }
        ::close(fd);
        std::lock_guard sperre(sperre_);
        wecker_.notify_all();
    }

    pid_t pid_ = 0;
    int schreiben_ = -1;
    int code_ = -1;
    std::mutex sperre_;
    std::condition_variable wecker_;
    std::vector<std::string> zeilen_;
    std::thread leser_;
};

// The target window: a text view that reports every change.
class Zielfenster {
  public:
    ~Zielfenster() { kind_.beenden(true); }
    Zielfenster(const Zielfenster&) = delete;
    Zielfenster& operator=(const Zielfenster&) = delete;
    // The test program, or a copy of it elsewhere.
    explicit Zielfenster(const std::string& programm = KERBO_ZIELFENSTER) : kind_(programm, {}) {
        bereit_ = kind_.warten([](const std::vector<std::string>& z) {
            for (const std::string& zeile : z)
                if (zeile.find("\"bereit\"") != std::string::npos) return true;
            return false;
        });
    }
    bool bereit() const { return bereit_; }
    Kind& kind() { return kind_; }
    // The window's X id.
    unsigned long fenster() {
        for (const std::string& zeile : kind_.zeilen()) {
            const auto j = nlohmann::json::parse(zeile, nullptr, false);
            if (j.is_object() && j.contains("bereit")) return j["fenster"].get<unsigned long>();
        }
        return 0;
    }
    int pid() const { return kind_.pid(); }

    struct Stand {
        std::int64_t zeit_ns = 0;
        std::string text;
        int schreibmarke = 0;
        std::pair<int, int> auswahl;  // in characters; both the caret when nothing is selected
    };
    std::vector<Stand> staende() {
        std::vector<Stand> alle;
        for (const std::string& zeile : kind_.zeilen()) {
            const auto j = nlohmann::json::parse(zeile, nullptr, false);
            if (j.is_object() && j.contains("text"))
                alle.push_back({j["zeit_ns"].get<std::int64_t>(),
                                j["text"].get<std::string>(),
                                j["schreibmarke"].get<int>(),
                                {j["auswahl"][0].get<int>(), j["auswahl"][1].get<int>()}});
        }
        return alle;
    }
    std::string text() {
        const auto alle = staende();
        return alle.empty() ? std::string() : alle.back().text;
    }
    // Waits until the text is exactly the expected one.
    bool warten_auf(const std::string& erwartet, std::chrono::milliseconds bis = grenze) {
        return kind_.warten(
            [&](const std::vector<std::string>& z) {
                for (auto it = z.rbegin(); it != z.rend(); ++it) {
                    const auto j = nlohmann::json::parse(*it, nullptr, false);
                    if (j.is_object() && j.contains("text")) return j["text"] == erwartet;
                }
                return erwartet.empty();
            },
            bis);
    }
    void leeren() {
        kind_.senden("clear");
        warten_auf("");
    }

  private:
    Kind kind_;
    bool bereit_ = false;
};

// The key stream observed on its own thread, one line per record: the virtual key, "^" for a release, "e" for the
// extended flag and " marke" when it carries the input marker; mouse records as "maus NAME".
class Beobachtung {
  public:
    explicit Beobachtung(std::shared_ptr<plattform::x11::X11Tastatur> tastatur,
                         std::function<void(const plattform::Tastensatz&)> zusatz = {})
        : tastatur_(std::move(tastatur)), zusatz_(std::move(zusatz)) {
        faden_ = std::thread([this] {
            ende_ = tastatur_->beobachten(
                [this](const plattform::Tastensatz& satz) {
                    if (zusatz_) zusatz_(satz);
                    schreiben(satz_zeile(satz));
                },
                [this](const plattform::Maussatz& satz) { schreiben(maus_zeile(satz)); });
            std::lock_guard sperre(sperre_);
            beendet_ = true;
            wecker_.notify_all();
        });
    }
    ~Beobachtung() {
        tastatur_->beenden();
        if (faden_.joinable()) faden_.join();
    }
    Beobachtung(const Beobachtung&) = delete;
    Beobachtung& operator=(const Beobachtung&) = delete;

    // Presses the typist's right Shift until the stream shows it; once the stream is quiet, one more press and
    // release must come as exactly their two records. What was seen is forgotten.
    bool laeuft(Tipper& tipper) {
        for (int versuch = 0; versuch < 200; ++versuch) {
            tipper.druecken("Shift_R");
            tipper.loslassen("Shift_R");
            if (warten([](const std::vector<std::string>& z) { return !z.empty(); }, 100ms)) break;
            if (ende(0ms)) {
                ADD_FAILURE() << "the observation ended: " << static_cast<int>(*ende(0ms));
                return false;
            }
        }
        for (int versuch = 0; versuch < 20; ++versuch) {
            for (std::size_t vorher = SIZE_MAX; vorher != zeilen().size();) {
                vorher = zeilen().size();
                warten([&](const std::vector<std::string>& z) { return z.size() != vorher; }, 300ms);
            }
            vergessen();
            tipper.druecken("Shift_R");
            tipper.loslassen("Shift_R");
            warten([](const std::vector<std::string>& z) { return z.size() >= 2; }, 2s);
            if (zeilen() == std::vector<std::string>{"161", "161^"}) {
                vergessen();
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> zeilen() {
        std::lock_guard sperre(sperre_);
        return zeilen_;
    }
    void vergessen() {
        std::lock_guard sperre(sperre_);
        zeilen_.clear();
    }
    bool warten(const std::function<bool(const std::vector<std::string>&)>& bedingung,
                std::chrono::milliseconds bis = grenze) {
        std::unique_lock sperre(sperre_);
        return wecker_.wait_for(sperre, bis, [&] { return bedingung(zeilen_); });
    }
    bool warten_auf_anzahl(std::size_t anzahl, std::chrono::milliseconds bis = grenze) {
        return warten([&](const std::vector<std::string>& z) { return z.size() >= anzahl; }, bis);
    }
    // Waits until the loop ended by itself and tells how.
    std::optional<plattform::Beobachtungsende> ende(std::chrono::milliseconds bis = grenze) {
        std::unique_lock sperre(sperre_);
        if (!wecker_.wait_for(sperre, bis, [&] { return beendet_; })) return std::nullopt;
        return ende_;
    }

    static std::string satz_zeile(const plattform::Tastensatz& satz) {
        return std::to_string(satz.taste) + (satz.losgelassen ? "^" : "") + (satz.erweitert ? "e" : "") +
               (satz.extra == plattform::eingabemarke ? " marke"
                : satz.extra == 0                     ? ""
                                                      : " extra");
    }
    static std::string maus_zeile(const plattform::Maussatz& satz) {
        static constexpr const char* namen[] = {"links", "rechts", "mitte", "seite", "rad"};
        return std::string("maus ") + namen[static_cast<int>(satz.taste)] + (satz.losgelassen ? "^" : "");
    }

  private:
    void schreiben(std::string zeile) {
        std::lock_guard sperre(sperre_);
        zeilen_.push_back(std::move(zeile));
        wecker_.notify_all();
    }

    std::shared_ptr<plattform::x11::X11Tastatur> tastatur_;
    std::function<void(const plattform::Tastensatz&)> zusatz_;
    std::mutex sperre_;
    std::condition_variable wecker_;
    std::vector<std::string> zeilen_;
    bool beendet_ = false;
    plattform::Beobachtungsende ende_{};
    std::thread faden_;
};

inline std::string utf8(std::u16string_view einheiten) {
    std::string text;
    for (std::size_t i = 0; i < einheiten.size(); ++i) {
        char32_t z = einheiten[i];
        if (z >= 0xD800 && z < 0xDC00 && i + 1 < einheiten.size())
            z = 0x10000 + ((z - 0xD800) << 10) + (einheiten[++i] - 0xDC00);
        if (z < 0x80) {
            text += static_cast<char>(z);
        } else if (z < 0x800) {
            text += static_cast<char>(0xC0 | (z >> 6));
            text += static_cast<char>(0x80 | (z & 0x3F));
        } else if (z < 0x10000) {
            text += static_cast<char>(0xE0 | (z >> 12));
            text += static_cast<char>(0x80 | ((z >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (z & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (z >> 18));
            text += static_cast<char>(0x80 | ((z >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((z >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (z & 0x3F));
        }
    }
    return text;
}

// What a key press gives as text when asked the way the keyboard observer asks: the key states of the moment for
// Shift, Ctrl, Alt and their sides, and Caps Lock. "tot X" for a dead key, "" for no character.
inline std::string tastentext(plattform::x11::X11Tastatur& tastatur, const plattform::Tastensatz& satz) {
    plattform::Tastenzustand zustand{};
    for (const std::uint16_t t : {16, 17, 18, 162, 163, 164, 165})
        if (tastatur.gedrueckt(t)) zustand[t] = 0x80;
    if (tastatur.feststelltaste_an()) zustand[20] = 1;
    const plattform::Tastenzeichen z = tastatur.zeichen(satz.taste, satz.scancode, zustand);
    if (z.ergebnis < 0) return "tot " + utf8(z.einheiten);
    return z.ergebnis > 0 ? utf8(z.einheiten) : "";
}

// Switches the server's layout; true once the server reports it.
inline bool layout_setzen(const std::string& layout) {
    const std::string befehl = "setxkbmap " + layout;
    return std::system(befehl.c_str()) == 0;
}

}  // namespace kerbo::x11test
