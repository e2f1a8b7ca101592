// The single-instance guard between real processes: launches released at the same moment, files left by a killed
// program, and a guard that ends after its socket path was taken over.
#include "plattform/einzelinstanz.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::plattform {
namespace {

namespace fs = std::filesystem;

const Uebergabe uebergabe{.argumente = {"--zweiter"}, .ordner = "/"};

struct Rohr {
    int lesen = -1;
    int schreiben = -1;
    Rohr() {
        int fd[2];
        if (::pipe2(fd, O_CLOEXEC) != 0) std::abort();
        lesen = fd[0];
        schreiben = fd[1];
    }
    ~Rohr() {
        schliessen_lesen();
        schliessen_schreiben();
    }
    void schliessen_lesen() {
        if (lesen >= 0) ::close(std::exchange(lesen, -1));
    }
    void schliessen_schreiben() {
        if (schreiben >= 0) ::close(std::exchange(schreiben, -1));
    }
};

// A process that launches again and again on the parent's word, so that a round costs no fork: on "s" it checks the
// guard and answers its number and one letter: W (became the guard), U (handed over) or F (failed). A guard takes
// every hand-over until "e", then ends as a program does and answers "d". A closed command pipe ends the process.
class Starter {
  public:
    Starter(char nummer, const fs::path& socket, const Rohr& antworten) : nummer_(nummer) {
        pid_ = ::fork();
        if (pid_ == 0) laufen(socket, antworten);
        befehle_.schliessen_lesen();
    }
    Starter(const Starter&) = delete;
    Starter& operator=(const Starter&) = delete;
    ~Starter() {
        befehle_.schliessen_schreiben();
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    void sagen(char befehl) const {
        if (::write(befehle_.schreiben, &befehl, 1) != 1) std::abort();
    }
    char nummer() const { return nummer_; }

  private:
    [[noreturn]] void laufen(const fs::path& socket, const Rohr& antworten) {
        befehle_.schliessen_schreiben();
        const auto antworten_mit = [&](char buchstabe) {
            const char antwort[2] = {nummer_, buchstabe};
            if (::write(antworten.schreiben, antwort, 2) != 2) ::_exit(3);
        };
        char befehl;
        while (::read(befehle_.lesen, &befehl, 1) == 1) {
            auto instanz = instanz_pruefen(socket, uebergabe);
            const char buchstabe = !instanz ? 'F' : std::holds_alternative<Uebergeben>(*instanz) ? 'U' : 'W';
            antworten_mit(buchstabe);
            if (buchstabe != 'W') continue;
            const auto& wache = std::get<Instanzwache>(*instanz);
            for (;;) {
                pollfd warten[2] = {{wache.fd(), POLLIN, 0}, {befehle_.lesen, POLLIN, 0}};
                if (::poll(warten, 2, -1) < 0 && errno != EINTR) ::_exit(3);
                if (warten[0].revents & POLLIN) static_cast<void>(wache.annehmen());
                if (warten[1].revents != 0) break;
            }
            if (::read(befehle_.lesen, &befehl, 1) != 1) ::_exit(0);
            instanz->emplace<Uebergeben>();  // the guard ends here, as the program does when it quits
            antworten_mit('d');
        }
        ::_exit(0);
    }

    char nummer_;
    pid_t pid_ = -1;
    Rohr befehle_;
};

// The next answer as number and letter; none when nothing came within the bound.
std::optional<std::pair<char, char>> antwort(const Rohr& antworten) {
    pollfd warten{antworten.lesen, POLLIN, 0};
    char antwort[2];
    if (::poll(&warten, 1, 10000) <= 0 || ::read(antworten.lesen, antwort, 2) != 2) return std::nullopt;
    return std::pair{antwort[0], antwort[1]};
}

// Both launches released at once; their letters sorted, fewer when one did not answer within the bound. Every guard
// is then ended.
std::string runde(const std::array<Starter*, 2>& starter, const Rohr& antworten) {
    for (const Starter* s : starter) s->sagen('s');
    std::string buchstaben;
    std::vector<const Starter*> wachen;
    for (std::size_t i = 0; i < starter.size(); ++i) {
        const auto a = antwort(antworten);
        if (!a) break;
        buchstaben += a->second;
        for (const Starter* s : starter) {
            if (a->second == 'W' && s->nummer() == a->first) wachen.push_back(s);
        }
    }
    for (const Starter* wache : wachen) {
        wache->sagen('e');
        const auto beendet = antwort(antworten);
        EXPECT_TRUE(beendet && beendet->second == 'd');
    }
    std::ranges::sort(buchstaben);
    return buchstaben;
}

// What a program killed while it ran leaves behind.
void getoetet_zuruecklassen(const fs::path& socket) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (auto instanz = instanz_pruefen(socket, uebergabe); instanz) ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the launch did not become the guard";
}

// A socket file bound but never listened on: a program killed between the two.
void gebunden_zuruecklassen(const fs::path& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un adr{};
    adr.sun_family = AF_UNIX;
    std::strncpy(adr.sun_path, socket.c_str(), sizeof adr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&adr), sizeof adr), 0) << std::strerror(errno);
    ::close(fd);
}

std::vector<std::string> inhalt(const fs::path& ordner) {
    std::vector<std::string> namen;
    for (const auto& eintrag : fs::directory_iterator(ordner)) namen.push_back(eintrag.path().filename().string());
    std::ranges::sort(namen);
    return namen;
}

TEST(Einzelinstanz, TwoLaunchesReleasedTogetherMakeOneGuardAndOneHandOver) {
    struct Fall {
        std::string_view name;
        void (*vorher)(const fs::path& socket);
    };
    const Fall faelle[] = {
        {"cold start", nullptr},
        {"after a killed program", getoetet_zuruecklassen},
        {"beside a socket file never listened on", gebunden_zuruecklassen},
    };
    // 300 rounds take a few seconds; on a machine so busy that they do not fit the bound, fewer are run.
    constexpr int runden = 300;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const test::TempOrdner ordner;
        const fs::path socket = ordner / "ch.kerbo.app.sock";
        Rohr antworten;
        Starter a('a', socket, antworten);
        Starter b('b', socket, antworten);
        antworten.schliessen_schreiben();
        int falsch = 0;
        std::string erstes_falsches;
        const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < runden && std::chrono::steady_clock::now() < frist; ++i) {
            if (fall.vorher != nullptr) fall.vorher(socket);
            const std::string ergebnis = runde({&a, &b}, antworten);
            if (ergebnis != "UW" && falsch++ == 0) erstes_falsches = ergebnis;
            // Whoever ended last, nothing is left for the next launch to trip over.
            ASSERT_EQ(inhalt(ordner.pfad()), std::vector<std::string>{}) << "round " << i;
        }
        EXPECT_EQ(falsch, 0) << "first wrong round: \"" << erstes_falsches << "\" (W guard, U handed over, F failed)";
    }
}

struct Kennung {
    dev_t geraet;
    ino_t knoten;
    bool operator==(const Kennung&) const = default;
};

std::optional<Kennung> kennung(const fs::path& pfad) {
    struct stat info {};
    if (::lstat(pfad.c_str(), &info) != 0) return std::nullopt;
    return Kennung{info.st_dev, info.st_ino};
}

// A guard whose socket path was taken over while it ran leaves the new one where it is when it ends.
TEST(Einzelinstanz, AGuardRemovesOnlyASocketPathThatIsItsOwn) {
    struct Fall {
        std::string_view name;
        bool neue_wache;  // else a plain file takes the path
    };
    const Fall faelle[] = {{"a later guard", true}, {"another file", false}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const test::TempOrdner ordner;
        const fs::path socket = ordner / "ch.kerbo.app.sock";
        auto erste = instanz_pruefen(socket, uebergabe);
        ASSERT_TRUE(erste && std::holds_alternative<Instanzwache>(*erste));
        fs::remove(socket);
        auto zweite = [&]() -> decltype(erste) {
            if (fall.neue_wache) return instanz_pruefen(socket, uebergabe);
            std::ofstream(socket) << "fremd";
            return Uebergeben{};
        }();
        ASSERT_TRUE(zweite);
        EXPECT_EQ(std::holds_alternative<Instanzwache>(*zweite), fall.neue_wache);
        const auto vorher = kennung(socket);
        ASSERT_TRUE(vorher);
        erste->emplace<Uebergeben>();
        EXPECT_EQ(kennung(socket), vorher);
    }
}

}  // namespace
}  // namespace kerbo::plattform
