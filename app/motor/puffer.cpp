// The matcher walks the snapshot's trees from the end of the buffer, all four side by side, one character per
// step; a walk ends where no abbreviation continues, so a key costs at most 30 steps.
#include "app/motor/puffer.hpp"

#include "kern/unicode.hpp"

namespace kerbo::app {

bool ist_trennzeichen(char32_t zeichen) {
    switch (zeichen) {
        case U' ':
        case U'!':
        case U',':
        case U'.':
        case U':':
        case U';':
        case U'?':
            return true;
        default:
            return false;
    }
}

void Puffer::anhaengen(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t zeichen = kern::unicode::naechstes_zeichen(text, pos).value_or(U'\uFFFD');
        if (laenge_ == puffergroesse) {
            anfang_ = ring(1);
            --laenge_;
        }
        const std::size_t stelle = ring(laenge_++);
        zeichen_[stelle] = zeichen;
        klein_[stelle] = kleinschluessel(zeichen);
    }
}

void Puffer::ruecktaste() {
    if (laenge_ > 0) --laenge_;
}

std::string Puffer::text(std::size_t von, std::size_t bis) const {
    std::string ergebnis;
    for (std::size_t i = von; i < bis && i < laenge_; ++i) kern::unicode::anhaengen(ergebnis, zeichen(i));
    return ergebnis;
}

std::optional<Treffer> kuerzel_finden(const Puffer& puffer, const Kuerzelindex& index) {
    if (puffer.leer()) return std::nullopt;
    const std::size_t laenge = puffer.laenge();
    const char32_t letztes = puffer.zeichen(laenge - 1);

    struct Lauf {
        std::uint32_t knoten;
        std::size_t ende;
        bool genau;
    };
    std::array<Lauf, 4> laeufe{};
    std::size_t laufend = 0;
    for (const Kuerzelvergleich vergleich : {Kuerzelvergleich::genau, Kuerzelvergleich::klein}) {
        const bool genau = vergleich == Kuerzelvergleich::genau;
        laeufe[laufend++] = {index.wurzel(Kuerzelende::am_ende, vergleich), laenge, genau};
        if (ist_trennzeichen(letztes))
            laeufe[laufend++] = {index.wurzel(Kuerzelende::vor_trennzeichen, vergleich), laenge - 1, genau};
    }

    struct Bester {
        std::size_t n = 0;
        bool genau = false;
        std::uint32_t position = Kuerzelindex::kein;
        std::size_t ende = 0;
    };
    std::optional<Bester> bester;
    for (std::size_t n = 1; laufend > 0; ++n) {
        for (std::size_t i = 0; i < laufend;) {
            Lauf& lauf = laeufe[i];
            if (n <= lauf.ende) {
                const std::size_t stelle = lauf.ende - n;
                lauf.knoten = index.kind(lauf.knoten, lauf.genau ? puffer.zeichen(stelle) : puffer.klein(stelle));
            } else {
                lauf.knoten = Kuerzelindex::kein;
            }
            if (lauf.knoten == Kuerzelindex::kein) {
                laeufe[i] = laeufe[--laufend];
                continue;
            }
            // Walks only get longer, so a later hit is never shorter than the best so far.
            const std::uint32_t position = index.erster(lauf.knoten);
            if (position != Kuerzelindex::kein && (!bester || n > bester->n || (lauf.genau && !bester->genau) ||
                                                   (lauf.genau == bester->genau && position < bester->position)))
                bester = Bester{n, lauf.genau, position, lauf.ende};
            ++i;
        }
    }
    if (!bester) return std::nullopt;

    const kern::Ausloesung ausloesung = index.ausloesung(bester->position);
    Treffer treffer;
    treffer.getippt = puffer.text(bester->ende - bester->n, bester->ende);
    treffer.index = bester->position;
    treffer.zu_loeschen = bester->n + (ausloesung == kern::Ausloesung::immediate ? 0 : 1);
    if (ausloesung == kern::Ausloesung::delimiter_keep) treffer.trennzeichen = letztes;
    return treffer;
}

}  // namespace kerbo::app
