// Log lines built in memory and appended with one write, under one process-wide mutex.
#include "app/speicher/protokoll.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "kern/unicode.hpp"
#include "plattform/ordner.hpp"

namespace kerbo::app {
namespace {

constexpr std::uintmax_t groesste_dateigroesse = 1000000;

std::atomic<bool>& schalter() {
    static std::atomic<bool> an{false};
    return an;
}

// Rotation and append happen under one lock, so that two threads can neither split a line nor both move the
// file and lose "kerbo.log.1".
std::mutex& schreibsperre() {
    static std::mutex sperre;
    return sperre;
}

std::string zeitstempel() {
    const auto jetzt = std::chrono::system_clock::now();
    const std::time_t sekunden = std::chrono::system_clock::to_time_t(jetzt);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(jetzt.time_since_epoch()).count() % 1000;
    std::tm lokal{};
    localtime_r(&sekunden, &lokal);
    char puffer[40];
    const std::size_t laenge = std::strftime(puffer, sizeof puffer, "%Y-%m-%d %H:%M:%S", &lokal);
    char rest[8];
    std::snprintf(rest, sizeof rest, ".%03d", static_cast<int>(millis));
    return std::string(puffer, laenge) + rest;
}

bool druckbar(char32_t zeichen) {
    using kern::unicode::Kategorie;
    if (zeichen == U' ') return true;
    switch (kern::unicode::kategorie(zeichen)) {
        case Kategorie::Cc:
        case Kategorie::Cf:
        case Kategorie::Cs:
        case Kategorie::Co:
        case Kategorie::Cn:
        case Kategorie::Zs:
        case Kategorie::Zl:
        case Kategorie::Zp:
            return false;
        default:
            return true;
    }
}

void hex_anhaengen(std::string& ziel, std::uint32_t wert) {
    char puffer[16];
    std::snprintf(puffer, sizeof puffer, "\\u{%x}", wert);
    ziel += puffer;
}

}  // namespace

void protokoll_schalten(bool an) {
    schalter().store(an);
}
bool protokoll_an() {
    return schalter().load();
}

std::filesystem::path protokoll_ordner() {
    const std::filesystem::path lokal = plattform::lokale_daten_ordner();
    if (lokal.empty()) return {};
    return lokal / "kerbo" / "logs";
}

void protokoll_schreiben(std::string_view meldung) {
    if (!protokoll_an()) return;
    protokoll_schreiben_in(protokoll_ordner(), meldung);
}

void protokoll_schreiben_in(const std::filesystem::path& ordner, std::string_view meldung) {
    // A relative folder would put the log wherever the process happens to run.
    if (!ordner.is_absolute()) return;
    std::string zeile = zeitstempel();
    zeile += ' ';
    zeile += meldung;
    for (std::size_t i = zeile.size() - meldung.size(); i < zeile.size(); ++i) {
        if (zeile[i] == '\n') zeile[i] = ' ';
    }
    zeile += '\n';

    std::error_code fehler;
    std::filesystem::create_directories(ordner, fehler);
    const std::filesystem::path datei = ordner / "kerbo.log";

    std::lock_guard sperre(schreibsperre());
    const std::uintmax_t groesse = std::filesystem::file_size(datei, fehler);
    if (!fehler && groesse > groesste_dateigroesse) {
        std::filesystem::rename(datei, ordner / "kerbo.log.1", fehler);
    }
    const int fd = ::open(datei.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t geschrieben = ::write(fd, zeile.data(), zeile.size());
    ::close(fd);
}

std::string protokollfeld(std::string_view text) {
    std::string feld = "\"";
    for (std::size_t i = 0; i < text.size();) {
        // Bytes that are not UTF-8 (in a file name, say) are shown as replacement characters.
        const std::optional<char32_t> zeichen = kern::unicode::naechstes_zeichen(text, i);
        const char32_t z = zeichen.value_or(U'\uFFFD');
        switch (z) {
            case U'"':
                feld += "\\\"";
                break;
            case U'\\':
                feld += "\\\\";
                break;
            case U'\t':
                feld += "\\t";
                break;
            case U'\r':
                feld += "\\r";
                break;
            case U'\n':
                feld += "\\n";
                break;
            case U'\0':
                feld += "\\0";
                break;
            default:
                if (zeichen && druckbar(z))
                    kern::unicode::anhaengen(feld, z);
                else
                    hex_anhaengen(feld, static_cast<std::uint32_t>(z));
        }
    }
    feld += '"';
    return feld;
}

std::string meldung_geschlossen_protokollieren(std::string_view art, std::string_view titel, std::uint32_t zaehler,
                                               std::string_view weg) {
    std::string zeile = "hinweis meldung_geschlossen art=" + protokollfeld(art) + " titel=" + protokollfeld(titel) +
                        " zaehler=" + std::to_string(zaehler) + " weg=" + (weg == "esc" ? "esc" : "schliessen");
    for (char& c : zeile) {
        if (c == '\n') c = ' ';
    }
    return zeile;
}

void meldung_protokollieren(std::string_view art, std::string_view titel, std::uint32_t zaehler, std::string_view weg) {
    protokoll_schreiben(meldung_geschlossen_protokollieren(art, titel, zaehler, weg));
}

}  // namespace kerbo::app
