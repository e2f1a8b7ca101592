// The sync's file helpers on POSIX calls, so that links, pipes and occupied targets are seen for what they are.
#include "app/konto/abgleich/abgleichdateien.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "app/konto/dienst/kennung.hpp"
#include "kern/dateien.hpp"
#include "kern/namen.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

AbgleichFehler datei_fehler() {
    return AbgleichFehler{AbgleichFehler::Datei{}};
}

// The names of a folder's entries, "." and ".." left out; none when it cannot be listed.
std::optional<std::vector<std::string>> namen_auflisten(const std::filesystem::path& ordner) {
    DIR* verzeichnis = ::opendir(ordner.c_str());
    if (verzeichnis == nullptr) return std::nullopt;
    std::vector<std::string> namen;
    while (const dirent* eintrag = ::readdir(verzeichnis)) {
        const std::string_view name = eintrag->d_name;
        if (name != "." && name != "..") namen.emplace_back(name);
    }
    ::closedir(verzeichnis);
    return namen;
}

// Reads a snippet file piece by piece: regular files only, no link followed. False when it cannot be opened or read.
template <typename F>
bool bausteindatei_durchlesen(const std::filesystem::path& pfad, F&& stueck) {
    const auto datei = kern::zum_lesen_oeffnen(pfad, kern::Verknuepfung::nicht_folgen);
    if (!datei) return false;
    char puffer[65536];
    while (true) {
        const ssize_t gelesen = ::read(datei->fd.get(), puffer, sizeof puffer);
        if (gelesen < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (gelesen == 0) return true;
        stueck(std::string_view(puffer, static_cast<std::size_t>(gelesen)));
    }
}

std::string digest_text(const unsigned char (&digest)[crypto_hash_sha256_BYTES]) {
    std::string text;
    text.reserve(2 * crypto_hash_sha256_BYTES);
    hex_anhaengen(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest), text);
    return text;
}

// Renames without replacing: the kernel's own check where the file system has it, else a hard link (files) or a
// look just before the rename (folders, which cannot be linked).
int umbenennen_ohne_ersetzen(const std::filesystem::path& von, const std::filesystem::path& nach) {
    if (::renameat2(AT_FDCWD, von.c_str(), AT_FDCWD, nach.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat info {};
    if (::lstat(von.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) {
        if (::lstat(nach.c_str(), &info) == 0) return EEXIST;
        return ::rename(von.c_str(), nach.c_str()) == 0 ? 0 : errno;
    }
    if (::link(von.c_str(), nach.c_str()) != 0) return errno;
    ::unlink(von.c_str());
    return 0;
}

}  // namespace

std::optional<std::string> dienstname_pruefen(std::string_view name, bool ist_datei) {
    std::expected<std::string, kern::NamensFehler> geprueft = kern::name_pruefen(name, ist_datei);
    if (!geprueft) return std::nullopt;
    if (geprueft->find("\u0130") != std::string::npos || geprueft->find("\u0131") != std::string::npos) {
        return std::nullopt;
    }
    return std::move(*geprueft);
}

std::optional<std::filesystem::path> lokaler_pfad(const std::filesystem::path& basisordner, const Ablage& ablage,
                                                  std::string_view gruppe_id, std::string_view dateiname) {
    const auto gruppe = ablage.gruppen.find(std::string(gruppe_id));
    if (gruppe == ablage.gruppen.end()) return std::nullopt;
    if (dienstname_pruefen(gruppe->second, false) != gruppe->second) return std::nullopt;
    if (dienstname_pruefen(dateiname, true) != dateiname) return std::nullopt;
    const std::filesystem::path ordner = basisordner / gruppe->second;
    struct stat info {};
    if (::lstat(ordner.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return std::nullopt;
    return ordner / std::string(dateiname);
}

std::vector<std::string> gleicher_name_filtern(const std::vector<std::string>& namen, std::string_view vergleichsform) {
    std::vector<std::string> gleich;
    for (const std::string& name : namen) {
        if (kern::unicode::ist_gueltig(name) && kern::name_vergleichsform(name) == vergleichsform) {
            gleich.push_back(name);
        }
    }
    return gleich;
}

std::optional<std::string> ordner_liste(const std::filesystem::path& ordner, std::string_view name) {
    const std::string form = kern::name_vergleichsform(name);
    const std::optional<std::vector<std::string>> namen = namen_auflisten(ordner);
    if (!namen) return std::nullopt;
    std::vector<std::string> gleich = gleicher_name_filtern(*namen, form);
    if (gleich.empty()) return std::nullopt;
    if (std::ranges::find(gleich, name) != gleich.end()) return std::string(name);
    return *std::ranges::min_element(gleich);
}

bool ziel_belegt_pruefen(const std::filesystem::path& ziel, const std::optional<std::filesystem::path>& andere) {
    struct stat info {};
    if (::lstat(ziel.c_str(), &info) != 0) return false;
    if (!andere) return true;
    struct stat ziel_info {};
    struct stat andere_info {};
    if (::stat(ziel.c_str(), &ziel_info) != 0 || ::stat(andere->c_str(), &andere_info) != 0) return true;
    return ziel_info.st_dev != andere_info.st_dev || ziel_info.st_ino != andere_info.st_ino;
}

std::expected<void, AbgleichFehler> datei_schreiben(const std::filesystem::path& ziel, std::string_view text,
                                                    Ersetzen ersetzen, Ordnersicherung sicherung) {
    if (!ziel.has_parent_path() || !ziel.has_filename()) return std::unexpected(datei_fehler());
    const std::filesystem::path ordner = ziel.parent_path();
    std::error_code fehler;
    std::filesystem::create_directories(ordner, fehler);
    if (fehler) return std::unexpected(datei_fehler());

    const std::filesystem::path temporaer = ordner / (".kerbo-" + kennung_neu() + ".neu");
    if (!kern::datei_anlegen(temporaer, text, kern::Anlegen::exklusiv, kern::Schreibweise::dauerhaft)) {
        ::unlink(temporaer.c_str());
        return std::unexpected(datei_fehler());
    }
    const int ergebnis = ersetzen == Ersetzen::ja ? (::rename(temporaer.c_str(), ziel.c_str()) == 0 ? 0 : errno)
                                                  : umbenennen_ohne_ersetzen(temporaer, ziel);
    if (ergebnis != 0) {
        ::unlink(temporaer.c_str());
        if (ergebnis == EEXIST || ergebnis == ENOTEMPTY) return std::unexpected(AbgleichFehler::ZielBelegt{});
        return std::unexpected(datei_fehler());
    }
    kern::dateischritt_melden(kern::Dateischritt::umbenannt, temporaer, ziel);
    if (sicherung == Ordnersicherung::sofort) kern::ordner_sichern(ordner);
    return {};
}

std::string text_hash(std::string_view bytes) {
    sodium_bereit();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return digest_text(digest);
}

std::optional<Knoten> knoten_von(const std::filesystem::path& pfad) {
    struct stat info {};
    if (::lstat(pfad.c_str(), &info) != 0) return std::nullopt;
    return Knoten{info.st_dev, info.st_ino};
}

bool ist_echter_ordner(const std::filesystem::path& pfad) {
    struct stat info {};
    return ::lstat(pfad.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> bausteindatei_lesen(const std::filesystem::path& pfad) {
    std::string inhalt;
    if (!bausteindatei_durchlesen(pfad, [&inhalt](std::string_view stueck) { inhalt.append(stueck); })) {
        return std::nullopt;
    }
    return inhalt;
}

std::optional<std::string> bausteindatei_hash(const std::filesystem::path& pfad) {
    sodium_bereit();
    crypto_hash_sha256_state zustand;
    crypto_hash_sha256_init(&zustand);
    const bool gelesen = bausteindatei_durchlesen(pfad, [&zustand](std::string_view stueck) {
        crypto_hash_sha256_update(&zustand, reinterpret_cast<const unsigned char*>(stueck.data()), stueck.size());
    });
    if (!gelesen) return std::nullopt;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&zustand, digest);
    return digest_text(digest);
}

std::expected<void, AbgleichFehler> verschieben(const std::filesystem::path& von, const std::filesystem::path& nach) {
    const std::optional<Knoten> ziel = knoten_von(nach);
    int ergebnis = 0;
    if (ziel) {
        if (knoten_von(von) != ziel) return std::unexpected(AbgleichFehler::ZielBelegt{});
        ergebnis = ::rename(von.c_str(), nach.c_str()) == 0 ? 0 : errno;
    } else {
        ergebnis = umbenennen_ohne_ersetzen(von, nach);
    }
    if (ergebnis == EEXIST || ergebnis == ENOTEMPTY) return std::unexpected(AbgleichFehler::ZielBelegt{});
    if (ergebnis != 0) return std::unexpected(datei_fehler());
    kern::dateischritt_melden(kern::Dateischritt::umbenannt, von, nach);
    return {};
}

}  // namespace kerbo::app
