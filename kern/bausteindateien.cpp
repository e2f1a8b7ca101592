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
    Verzeichniseintrag eintrag;
    bool utf8 = true;
};

// The entries of a folder that may count: hidden ones left out.
std::vector<Gelistet> auflisten(const OffenerOrdner& ordner) {
    std::vector<Gelistet> eintraege;
    for (Verzeichniseintrag& eintrag : ordner.auflisten()) {
        if (eintrag.name.starts_with('.')) continue;
        const bool utf8 = unicode::ist_gueltig(eintrag.name);
        eintraege.push_back({std::move(eintrag), utf8});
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

// The path of an entry of `ordner`, joined as text.
std::string pfad_in(const std::string& ordner, const std::string& name) {
    std::string pfad;
    pfad.reserve(ordner.size() + 1 + name.size());
    pfad += ordner;
    if (!pfad.empty() && !pfad.ends_with('/')) pfad += '/';
    pfad += name;
    return pfad;
}

// A name that is not UTF-8 cannot be told apart from others as text: it is left out, and told to the caller as the
// path in display form.
bool ausgelassen(const Gelistet& eintrag, const std::string& ordner, std::vector<std::string>* nicht_utf8) {
    if (eintrag.utf8) return false;
    if (nicht_utf8 != nullptr) nicht_utf8->push_back(name_als_text(pfad_in(ordner, eintrag.eintrag.name)));
    return true;
}

}  // namespace

std::string name_als_text(const std::string& bytes) {
    if (unicode::ist_gueltig(bytes)) return bytes;
    return unicode::kodieren(unicode::dekodieren_ersetzend(bytes));
}

std::expected<std::vector<Ordnereintrag>, std::error_code> gruppen_finden(const fs::path& basis, Gruppenfolge folge,
                                                                          std::vector<std::string>* nicht_utf8) {
    auto ordner = OffenerOrdner::oeffnen(basis);
    if (!ordner) return std::unexpected(ordner.error());
    std::vector<Gelistet> eintraege = auflisten(*ordner);
    std::vector<std::size_t> reihe;
    if (folge == Gruppenfolge::ohne_gross_klein) {
        std::vector<std::string> klein;
        klein.reserve(eintraege.size());
        for (const Gelistet& eintrag : eintraege) {
            klein.push_back(eintrag.utf8 ? unicode::klein(eintrag.eintrag.name) : std::string());
        }
        reihe = reihenfolge(std::vector<std::string_view>(klein.begin(), klein.end()));
    } else {
        reihe = nach_namensbytes(eintraege);
    }
    std::vector<Ordnereintrag> gruppen;
    for (const std::size_t i : reihe) {
        Gelistet& eintrag = eintraege[i];
        if (ordner->art(eintrag.eintrag) != Eintragsart::ordner || ausgelassen(eintrag, basis.native(), nicht_utf8)) {
            continue;
        }
        std::string pfad = pfad_in(basis.native(), eintrag.eintrag.name);
        gruppen.push_back({std::move(eintrag.eintrag.name), std::move(pfad)});
    }
    return gruppen;
}

Gruppendateien::Gruppendateien(const fs::path& gruppe) {
    auto ordner = OffenerOrdner::oeffnen(gruppe);
    if (!ordner) return;
    std::vector<Gelistet> eintraege = auflisten(*ordner);
    for (const std::size_t i : nach_namensbytes(eintraege)) {
        Gelistet& eintrag = eintraege[i];
        if (!eintrag.eintrag.name.ends_with(endung) || ordner->art(eintrag.eintrag) != Eintragsart::datei ||
            ausgelassen(eintrag, gruppe.native(), &nicht_utf8_)) {
            continue;
        }
        std::string pfad = pfad_in(gruppe.native(), eintrag.eintrag.name);
        dateien_.push_back({std::move(eintrag.eintrag.name), std::move(pfad)});
    }
    ordner_ = std::move(*ordner);
}

std::expected<std::string, std::string> Gruppendateien::lesen(const Ordnereintrag& datei) const {
    return ordner_->lesen(datei.name);
}

std::expected<void, std::string> Gruppendateien::lesen_in(const Ordnereintrag& datei, std::string& ziel) const {
    return ordner_->lesen_in(datei.name, ziel);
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
