// Making and ending the window works: the mirror queries under a lock against the end, the wait for no window
// shown, the pages' say before they go, and the memory given back afterwards.
#include "app/oberflaeche/fensterbestand.hpp"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include "app/oberflaeche/fenstermodul.hpp"

namespace kerbo::app {
namespace {

// The page's say: false when a listener cancelled the event.
constexpr const char* verwerfen_frage =
    "return globalThis.dispatchEvent(new CustomEvent('kerbo-verwerfen', {cancelable: true}));";

struct Abbildung {
    std::uintptr_t anfang = 0;
    std::uintptr_t ende = 0;
    bool beschreibbar = false;
    std::string datei;  // empty for memory of no file
};

std::vector<Abbildung> abbildungen() {
    std::vector<Abbildung> alle;
    std::ifstream ein("/proc/self/maps");
    for (std::string zeile; std::getline(ein, zeile);) {
        std::istringstream teile(zeile);
        std::string bereich, rechte, versatz, geraet, knoten, datei;
        teile >> bereich >> rechte >> versatz >> geraet >> knoten;
        std::getline(teile >> std::ws, datei);
        const auto strich = bereich.find('-');
        if (strich == std::string::npos || rechte.size() < 2) continue;
        Abbildung a;
        a.anfang = std::stoull(bereich.substr(0, strich), nullptr, 16);
        a.ende = std::stoull(bereich.substr(strich + 1), nullptr, 16);
        a.beschreibbar = rechte[1] == 'w';
        if (datei.starts_with('/')) a.datei = std::move(datei);
        alle.push_back(std::move(a));
    }
    return alle;
}

// The libraries stay loaded (the types they registered cannot be taken back), but their pages need not stay in
// memory: the read-only pages of the files that came with the windows are given back to the system, and read
// again from the files when a window needs them. Written pages stay.
void seiten_zurueckgeben(const std::set<std::string>& dateien_in_ruhe) {
    for (const Abbildung& a : abbildungen()) {
        if (a.datei.empty() || a.beschreibbar || dateien_in_ruhe.contains(a.datei)) continue;
        ::madvise(reinterpret_cast<void*>(a.anfang), a.ende - a.anfang, MADV_PAGEOUT);
    }
}

}  // namespace

struct Fensterbestand::Runde {
    unsigned nummer = 0;
    std::size_t offen = 0;
    bool behalten = false;
};

Fensterbestand::Fensterbestand(std::filesystem::path modul, Fensterwerkumgebung umgebung,
                               std::chrono::milliseconds ruhe)
    : modul_(std::move(modul)), umgebung_(std::move(umgebung)), ruhe_(ruhe) {}

Fensterbestand::~Fensterbestand() {
    // No answer or task that comes later reaches this object.
    lebt_.reset();
    wecker_loesen();
    std::unique_ptr<Fensterwerk> werk;
    {
        std::unique_lock sperre(sperre_);
        werk = std::move(werk_);
    }
}

std::expected<Fensterwerk*, std::string> Fensterbestand::werk_holen() {
    if (werk_) return werk_.get();
    if (dateien_in_ruhe_.empty()) {
        for (Abbildung& a : abbildungen()) {
            if (!a.datei.empty()) dateien_in_ruhe_.insert(std::move(a.datei));
        }
    }
    Fensterwerkumgebung umgebung = umgebung_;
    umgebung.geaendert = [this, lebt = std::weak_ptr<int>(lebt_)] {
        if (lebt.lock()) geaendert();
    };
    auto geladen = fensterwerk_laden(modul_, umgebung);
    if (!geladen) return std::unexpected(geladen.error());
    {
        std::unique_lock sperre(sperre_);
        werk_ = std::move(*geladen);
    }
    return werk_.get();
}

std::optional<Fensterlage> Fensterbestand::lage(std::string_view label) const {
    std::shared_lock sperre(sperre_);
    return werk_ ? werk_->lage(label) : std::nullopt;
}

std::vector<std::string> Fensterbestand::labels() const {
    std::shared_lock sperre(sperre_);
    return werk_ ? werk_->labels() : std::vector<std::string>{};
}

void Fensterbestand::geaendert() {
    if (etwas_gezeigt()) {
        wecker_loesen();
        ++runde_;
        frage_offen_ = false;
    } else if (werk_ && wecker_ == 0 && !frage_offen_) {
        wecker_stellen();
    }
    if (umgebung_.geaendert) umgebung_.geaendert();
}

bool Fensterbestand::etwas_gezeigt() const {
    if (!werk_) return false;
    for (const std::string& label : werk_->labels()) {
        if (const auto l = werk_->lage(label); l && l->sichtbar) return true;
    }
    return false;
}

void Fensterbestand::wecker_stellen() {
    wecker_ = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(ruhe_.count()),
        +[](gpointer daten) -> gboolean {
            auto* bestand = static_cast<Fensterbestand*>(daten);
            bestand->wecker_ = 0;
            bestand->fragen();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void Fensterbestand::wecker_loesen() {
    if (wecker_ != 0) g_source_remove(wecker_);
    wecker_ = 0;
}

void Fensterbestand::fragen() {
    if (!werk_ || etwas_gezeigt()) return;
    const std::vector<std::string> labels = werk_->labels();
    if (labels.empty()) {
        beenden();
        return;
    }
    frage_offen_ = true;
    auto runde = std::make_shared<Runde>(Runde{.nummer = ++runde_, .offen = labels.size(), .behalten = false});
    for (const std::string& label : labels) {
        werk_->skript_ausfuehren(label, verwerfen_frage, [this, runde, lebt = std::weak_ptr<int>(lebt_)](auto antwort) {
            // A page that cannot answer (its process ended) keeps nothing.
            if (antwort && *antwort == "false") runde->behalten = true;
            if (--runde->offen == 0 && lebt.lock()) entscheiden(*runde);
        });
    }
}

void Fensterbestand::entscheiden(const Runde& runde) {
    if (runde.nummer != runde_) return;
    frage_offen_ = false;
    if (!werk_ || etwas_gezeigt()) return;
    if (runde.behalten) {
        wecker_stellen();
        return;
    }
    beenden();
}

void Fensterbestand::beenden() {
    std::unique_ptr<Fensterwerk> werk;
    {
        std::unique_lock sperre(sperre_);
        werk = std::move(werk_);
    }
    // The windows, their views and the web context go; with the context its web processes end.
    werk.reset();
    // What the work freed goes back once its last tasks have run: the heap's free pages, then the pages of the
    // libraries that only the windows use. Once more when the script engine that carried the pages' messages has
    // let go of its own memory (some seconds after its last use), which runs its code once more.
    struct Nachher {
        Fensterbestand* bestand;
        std::weak_ptr<int> lebt;
    };
    for (const guint sekunden : {2u, 15u}) {
        g_timeout_add_seconds_full(
            G_PRIORITY_LOW, sekunden,
            +[](gpointer daten) -> gboolean {
                const auto* nachher = static_cast<Nachher*>(daten);
                if (nachher->lebt.lock() && !nachher->bestand->werk_) {
                    ::malloc_trim(0);
                    seiten_zurueckgeben(nachher->bestand->dateien_in_ruhe_);
                }
                return G_SOURCE_REMOVE;
            },
            new Nachher{this, lebt_}, +[](gpointer daten) { delete static_cast<Nachher*>(daten); });
    }
    if (umgebung_.geaendert) umgebung_.geaendert();
}

}  // namespace kerbo::app
