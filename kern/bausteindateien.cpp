// Listing a base folder and its group folders; the type of an entry comes from the listing itself, so only
// symbolic links cost a look-up of their target.
#include "kern/bausteindateien.hpp"

#include <algorithm>
#include <utility>

#include "kern/unicode.hpp"

namespace kerbo::kern {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view endung = ".md";

struct Gelistet {
    std::string schluessel;  // what the entries are sorted by
    std::string name;
    fs::directory_entry eintrag;
};

// The entries of a folder that may count, hidden ones left out; an error only when the folder itself cannot be
// listed. An entry that fails while listing ends the listing with what was read so far.
std::vector<Gelistet> auflisten(const fs::path& ordner, std::error_code& fehler) {
    std::vector<Gelistet> eintraege;
    fs::directory_iterator iterator(ordner, fehler);
    if (fehler) return eintraege;
    for (std::error_code schritt; iterator != fs::directory_iterator(); iterator.increment(schritt)) {
        std::string bytes = iterator->path().filename().native();
        if (bytes.starts_with('.')) continue;
        std::string name = name_als_text(bytes);
        eintraege.push_back({std::move(bytes), std::move(name), *iterator});
    }
    return eintraege;
}

void sortieren(std::vector<Gelistet>& eintraege) {
    std::stable_sort(eintraege.begin(), eintraege.end(),
                     [](const Gelistet& a, const Gelistet& b) { return a.schluessel < b.schluessel; });
}

}  // namespace

std::string name_als_text(const std::string& bytes) {
    if (unicode::ist_gueltig(bytes)) return bytes;
    return unicode::kodieren(unicode::dekodieren_ersetzend(bytes));
}

std::expected<std::vector<Ordnereintrag>, std::error_code> gruppen_finden(const fs::path& basis, Gruppenfolge folge) {
    std::error_code fehler;
    std::vector<Gelistet> eintraege = auflisten(basis, fehler);
    if (fehler) return std::unexpected(fehler);
    if (folge == Gruppenfolge::ohne_gross_klein) {
        for (Gelistet& eintrag : eintraege) eintrag.schluessel = unicode::klein(eintrag.name);
    }
    sortieren(eintraege);
    std::vector<Ordnereintrag> gruppen;
    for (Gelistet& eintrag : eintraege) {
        std::error_code art_fehler;
        if (!eintrag.eintrag.is_directory(art_fehler)) continue;
        gruppen.push_back({std::move(eintrag.name), eintrag.eintrag.path()});
    }
    return gruppen;
}

std::vector<Ordnereintrag> gruppendateien_finden(const fs::path& gruppe) {
    std::error_code fehler;
    std::vector<Gelistet> eintraege = auflisten(gruppe, fehler);
    sortieren(eintraege);
    std::vector<Ordnereintrag> dateien;
    for (Gelistet& eintrag : eintraege) {
        if (!eintrag.name.ends_with(endung)) continue;
        std::error_code art_fehler;
        if (!eintrag.eintrag.is_regular_file(art_fehler)) continue;
        dateien.push_back({std::move(eintrag.name), eintrag.eintrag.path()});
    }
    return dateien;
}

std::vector<fs::path> baustein_dateien_finden(const fs::path& basis) {
    std::vector<fs::path> dateien;
    const auto gruppen = gruppen_finden(basis, Gruppenfolge::nach_bytes);
    if (!gruppen) return dateien;
    for (const Ordnereintrag& gruppe : *gruppen) {
        for (Ordnereintrag& datei : gruppendateien_finden(gruppe.pfad)) dateien.push_back(std::move(datei.pfad));
    }
    return dateien;
}

}  // namespace kerbo::kern
