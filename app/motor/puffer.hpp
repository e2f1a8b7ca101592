// The typed buffer of the engine thread (the last 30 characters typed into the program in front) and the matcher
// that recognises an abbreviation at its end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/speicher/kuerzelindex.hpp"

namespace kerbo::app {

// What a recognised abbreviation hands to the insertion run.
struct Treffer {
    std::string getippt;          // the matched characters as typed, without the delimiter
    std::size_t index = 0;        // position of the snippet in the snapshot's trigger list
    std::size_t zu_loeschen = 0;  // characters to erase: the abbreviation, and the delimiter when there is one
    std::optional<char32_t> trennzeichen = std::nullopt;  // the typed delimiter, only for delimiter-keep
    friend bool operator==(const Treffer&, const Treffer&) = default;
};

// The characters a delimiter trigger waits for: blank ! , . : ; ?
bool ist_trennzeichen(char32_t zeichen);

// The last puffergroesse characters (code points), each with its lower-case key, computed once when it is typed.
class Puffer {
  public:
    // Appends every character of the UTF-8 text (ill-formed parts as U+FFFD); the oldest fall out.
    void anhaengen(std::string_view text);
    // Forgets the last character, if any.
    void ruecktaste();
    void leeren() { laenge_ = 0; }

    std::size_t laenge() const { return laenge_; }
    bool leer() const { return laenge_ == 0; }
    // Counted from the oldest character.
    char32_t zeichen(std::size_t stelle) const { return zeichen_[ring(stelle)]; }
    std::uint64_t klein(std::size_t stelle) const { return klein_[ring(stelle)]; }
    // The characters from von to bis as UTF-8.
    std::string text(std::size_t von, std::size_t bis) const;
    std::string text() const { return text(0, laenge_); }

  private:
    std::size_t ring(std::size_t stelle) const { return (anfang_ + stelle) % puffergroesse; }

    std::array<char32_t, puffergroesse> zeichen_{};
    std::array<std::uint64_t, puffergroesse> klein_{};
    std::size_t anfang_ = 0;
    std::size_t laenge_ = 0;
};

// The best trigger whose abbreviation ends at the end of the buffer (immediate) or right before its last
// character when that is a delimiter (delimiter-keep, delimiter-drop): the longest; of equally long ones a
// case-sensitive one; then the first in list order. Nothing is required before the abbreviation.
std::optional<Treffer> kuerzel_finden(const Puffer& puffer, const Kuerzelindex& index);

}  // namespace kerbo::app
