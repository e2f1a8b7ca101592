// Calls page commands as a page would, through the real dispatcher and the recording shell, and collects answers.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/befehle/verteiler.hpp"
#include "app/huelle/anwendung.hpp"
#include "tests/gemeinsam/huelle_attrappe.hpp"

namespace kerbo::test {

inline constexpr std::chrono::milliseconds antwortgrenze{5000};

// Every answer one request got, with the thread that gave it.
struct Antworten {
    std::mutex sperre;
    std::vector<app::Befehlsergebnis> ergebnisse;
    std::vector<std::thread::id> threads;

    std::size_t anzahl() {
        std::lock_guard lock(sperre);
        return ergebnisse.size();
    }
};

// "=" and the JSON text of a success, "!" and the text of a failure: one comparable text per answer.
inline std::string als_text(const app::Befehlsergebnis& ergebnis) {
    return ergebnis ? "=" + *ergebnis : "!" + ergebnis.error();
}

// The constructing thread is the main thread of the recording shell.
struct Befehlsumgebung {
    std::shared_ptr<app::HuelleAttrappe> huelle = std::make_shared<app::HuelleAttrappe>();
    app::Anwendung app{huelle};

    // Hands the request to the shell's entry; the answers arrive in the returned record.
    std::shared_ptr<Antworten> senden(std::string name, app::Nutzlast nutzlast, std::string fenster = "haupt") {
        auto antworten = std::make_shared<Antworten>();
        app::Antwortkanal kanal([antworten](app::Befehlsergebnis ergebnis) {
            std::lock_guard lock(antworten->sperre);
            antworten->ergebnisse.push_back(std::move(ergebnis));
            antworten->threads.push_back(std::this_thread::get_id());
        });
        app::befehl_bedienen(
            app, app::Befehlsanfrage{std::move(name), std::move(nutzlast), std::move(fenster), std::move(kanal)});
        return antworten;
    }

    // Pumps the main thread until this request has its first answer, while other tasks may go on waiting; the
    // answer's text, or "(none)" when none came within the bound.
    std::string abwarten(const std::shared_ptr<Antworten>& antworten) {
        huelle->pumpen_bis([&] { return antworten->anzahl() > 0; }, antwortgrenze);
        std::lock_guard lock(antworten->sperre);
        if (antworten->ergebnisse.empty()) return "(none)";
        return als_text(antworten->ergebnisse.front());
    }

    // Sends, pumps the main thread until the first answer and the runner is idle; the first answer's text, or
    // "(none)" when none came within the bound.
    std::string rufen(std::string name, app::Nutzlast nutzlast = std::string("{}"), std::string fenster = "haupt") {
        const auto antworten = senden(std::move(name), std::move(nutzlast), std::move(fenster));
        huelle->pumpen_bis([&] { return antworten->anzahl() > 0 && app.laeufer().laufend() == 0; }, antwortgrenze);
        std::lock_guard lock(antworten->sperre);
        if (antworten->ergebnisse.empty()) return "(none)";
        return als_text(antworten->ergebnisse.front());
    }
};

}  // namespace kerbo::test
