// Listing a base folder and its group folders through open folders; the kind of an entry comes from the listing
// itself, so only symbolic links cost a look-up of their target.
#include "kern/bausteindateien.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "kern/unicode.hpp"

namespace kerbo::kern {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view endung = ".md";

struct Gelistet {
    std::string name;  // as text
    Verzeichniseintrag eintrag;
};

// The entries of a folder that may count: hidden ones left out.
std::vector<Gelistet> auflisten(const OffenerOrdner& ordner) {
    std::vector<Gelistet> eintraege;
    for (Verzeichniseintrag& eintrag : ordner.auflisten()) {
        if (eintrag.name.starts_with('.')) continue;
        std::string name = name_als_text(eintrag.name);
        eintraege.push_back({std::move(name), std::move(eintrag)});
    }
    return eintraege;
}

// The positions of the entries in the order of their keys, compared byte by byte; entries of equal keys keep the
// listing's order. Each key is sorted together with its position, which also settles the ties.
std::vector<std::size_t> reihenfolge(const std::vector<std::string_view>& schluessel) {
    std::vector<std::pair<std::string_view, std::size_t>> paare;
    paare.reserve(schluessel.size());
    for (std::size_t i = 0; i < schluessel.size(); ++i) paare.emplace_back(schluessel[i], i);
    std::ranges::sort(paare);
    std::vector<std::size_t> folge;
    folge.reserve(paare.size());
    for (const auto& paar : paare) folge.push_back(paar.second);
    return folge;
}

std::vector<std::size_t> nach_namensbytes(const std::vector<Gelistet>& eintraege) {
    std::vector<std::string_view> schluessel;
    schluessel.reserve(eintraege.size());
    for (const Gelistet& eintrag : eintraege) schluessel.push_back(eintrag.eintrag.name);
    return reihenfolge(schluessel);
}

// The path of an entry of `ordner`; joined as text, which costs less than joining paths.
fs::path pfad_in(const fs::path& ordner, const std::string& name) {
    std::string pfad;
    pfad.reserve(ordner.native().size() + 1 + name.size());
    pfad += ordner.native();
    if (!pfad.empty() && !pfad.ends_with('/')) pfad += '/';
    pfad += name;
    return fs::path(std::move(pfad));
}

}  // namespace

std::string name_als_text(const std::string& bytes) {
    if (unicode::ist_gueltig(bytes)) return bytes;
    return unicode::kodieren(unicode::dekodieren_ersetzend(bytes));
}

std::expected<std::vector<Ordnereintrag>, std::error_code> gruppen_finden(const fs::path& basis, Gruppenfolge folge) {
    auto ordner = OffenerOrdner::oeffnen(basis);
    if (!ordner) return std::unexpected(ordner.error());
    std::vector<Gelistet> eintraege = auflisten(*ordner);
    std::vector<std::size_t> reihe;
    if (folge == Gruppenfolge::ohne_gross_klein) {
        std::vector<std::string> klein;
        klein.reserve(eintraege.size());
        for (const Gelistet& eintrag : eintraege) klein.push_back(unicode::klein(eintrag.name));
        reihe = reihenfolge(std::vector<std::string_view>(klein.begin(), klein.end()));
    } else {
        reihe = nach_namensbytes(eintraege);
    }
    std::vector<Ordnereintrag> gruppen;
    for (const std::size_t i : reihe) {
        Gelistet& eintrag = eintraege[i];
        if (ordner->art(eintrag.eintrag) != Eintragsart::ordner) continue;
        gruppen.push_back({std::move(eintrag.name), pfad_in(basis, eintrag.eintrag.name)});
    }
    return gruppen;
}

Gruppendateien::Gruppendateien(const fs::path& gruppe) {
    auto ordner = OffenerOrdner::oeffnen(gruppe);
    if (!ordner) return;
    std::vector<Gelistet> eintraege = auflisten(*ordner);
    for (const std::size_t i : nach_namensbytes(eintraege)) {
        Gelistet& eintrag = eintraege[i];
        if (!eintrag.name.ends_with(endung) || ordner->art(eintrag.eintrag) != Eintragsart::datei) continue;
        dateien_.push_back({std::move(eintrag.name), pfad_in(gruppe, eintrag.eintrag.name)});
        namen_.push_back(std::move(eintrag.eintrag.name));
    }
    ordner_ = std::move(*ordner);
}

std::expected<std::string, std::string> Gruppendateien::lesen(std::size_t i) const {
    return ordner_->lesen(namen_.at(i));
}

std::expected<void, std::string> Gruppendateien::lesen_in(std::size_t i, std::string& ziel) const {
    return ordner_->lesen_in(namen_.at(i), ziel);
}

std::vector<Ordnereintrag> gruppendateien_finden(const fs::path& gruppe) {
    return Gruppendateien(gruppe).dateien_nehmen();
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
