// The one walk over a snippet's content and the snippets it embeds, shared by the expansion, the field collection
// and the preview: they differ only in what they do with each segment, never in which embeddings they follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "kern/makros.hpp"

namespace kerbo::kern {

// The content of the active snippet with exactly this abbreviation, or none.
using Nachschlagen = std::function<std::optional<std::string>(std::string_view name)>;

enum class MakrofehlerArt : std::uint8_t { Schleife = 0, Tiefe = 1, Unbekannt = 2, OptionalOffen = 3 };

struct Makrofehler {
    MakrofehlerArt art = MakrofehlerArt::Unbekannt;
    std::string name;  // the embedded name, or the label of the open section
    bool operator==(const Makrofehler&) const = default;
};

// The names on the current embedding path, the top snippet's abbreviation first when it has one.
using Kette = std::vector<std::string>;

// The chain at the top snippet. An empty abbreviation counts as none, as it does in the snippet file.
Kette kette_beginnen(std::optional<std::string_view> kuerzel);

// The longest chain: an embedding that would make it longer fails with the depth error, whose text names this
// number. With an abbreviation on the top snippet that is five levels of contents; without one, six.
inline constexpr std::size_t laengste_kette = 5;

// Whether an embedding of `name` may start below `kette`: none, or Schleife or Tiefe (checked in that order).
std::optional<MakrofehlerArt> einbettung_pruefen(const Kette& kette, std::string_view name);

using Gangergebnis = std::expected<void, Makrofehler>;

// However the embeddings fan out, one walk enters at most this many embedded snippets in all, and the texts they
// bring in (their contents and what their macros insert) come to at most this many bytes. Passing either ends the
// walk with the depth error, naming the embedding at which it was passed.
inline constexpr std::size_t hoechstens_einbettungen = 10000;
inline constexpr std::size_t hoechstens_eingebettete_bytes = std::size_t{4} << 20;

// Walks a content segment by segment with a visitor B, entering every embedding the visitor follows:
//   typename B::Ebene                                       the state of one content, made afresh for each
//   b(Ebene&, const teil::X&) -> void or Gangergebnis       one overload for each segment kind but Einbettung
//   b.folgen(Ebene&, const teil::Einbettung&) -> bool       false: the embedding is passed over without a look-up
//   b.eintreten(const teil::Einbettung&)                    its content is about to be walked
//   b.fehlt(Ebene&, const teil::Einbettung&, MakrofehlerArt) -> Gangergebnis   it cannot be walked
//   b.abschliessen(Ebene&) -> Gangergebnis                  the content has ended
// A visitor has no catch-all overload, so a new segment kind fails to compile in every walker until each says what
// it does with it. An error ends the whole walk. When a bound above is passed, the visitor hears of it through
// fehlt with Tiefe, and the walk ends with that error whatever fehlt answers.
class Durchlauf {
  public:
    Durchlauf(const Nachschlagen& nachschlagen, std::optional<std::string_view> kuerzel)
        : nachschlagen_(nachschlagen), kette_(kette_beginnen(kuerzel)), kette_oben_(kette_.size()) {}

    template <typename Besucher>
    Gangergebnis gehen(std::string_view inhalt, Besucher& besucher) {
        const std::vector<Teil> teile = makros_zerlegen(inhalt);
        typename Besucher::Ebene ebene{};  // may point into `teile`
        for (const Teil& segment : teile) {
            Gangergebnis ergebnis = std::visit(
                [&](const auto& teil) -> Gangergebnis {
                    using Art = std::decay_t<decltype(teil)>;
                    if constexpr (std::is_same_v<Art, teil::Einbettung>) {
                        return einbetten(ebene, teil, besucher);
                    } else if constexpr (std::is_void_v<decltype(besucher(ebene, teil))>) {
                        besucher(ebene, teil);
                        return {};
                    } else {
                        return besucher(ebene, teil);
                    }
                },
                segment);
            if (!ergebnis) return ergebnis;
        }
        return besucher.abschliessen(ebene);
    }

    // Text that a macro inserts (the clipboard, a field's value, a date) counts against the bound on embedded text
    // while an embedded content is walked; the error names the innermost embedding.
    Gangergebnis eingefuegt(std::size_t bytes) {
        if (kette_.size() == kette_oben_ || bytes_zaehlen(bytes)) return {};
        return std::unexpected(Makrofehler{MakrofehlerArt::Tiefe, kette_.back()});
    }

  private:
    bool bytes_zaehlen(std::size_t bytes) {
        eingebettete_bytes_ += bytes;
        return eingebettete_bytes_ <= hoechstens_eingebettete_bytes;
    }

    template <typename Besucher>
    Gangergebnis einbetten(typename Besucher::Ebene& ebene, const teil::Einbettung& einbettung, Besucher& besucher) {
        if (!besucher.folgen(ebene, einbettung)) return {};
        if (const auto art = einbettung_pruefen(kette_, einbettung.name))
            return besucher.fehlt(ebene, einbettung, *art);
        const std::optional<std::string> inhalt = nachschlagen_ ? nachschlagen_(einbettung.name) : std::nullopt;
        if (!inhalt) return besucher.fehlt(ebene, einbettung, MakrofehlerArt::Unbekannt);
        if (++einbettungen_ > hoechstens_einbettungen || !bytes_zaehlen(inhalt->size())) {
            (void)besucher.fehlt(ebene, einbettung, MakrofehlerArt::Tiefe);
            return std::unexpected(Makrofehler{MakrofehlerArt::Tiefe, einbettung.name});
        }
        besucher.eintreten(einbettung);
        kette_.push_back(einbettung.name);
        Gangergebnis ergebnis = gehen(*inhalt, besucher);
        kette_.pop_back();
        return ergebnis;
    }

    const Nachschlagen& nachschlagen_;
    Kette kette_;
    const std::size_t kette_oben_;  // the chain's length in the top content
    std::size_t einbettungen_ = 0;
    std::size_t eingebettete_bytes_ = 0;
};

}  // namespace kerbo::kern
