// The one seam to ICU: strict UTF-8, white space, case mappings, normalisation and character properties.
// Everything works in the root locale, so the user's process locale ("tr", "lt") never changes a result.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kerbo::kern::unicode {

// Strict decoding: overlong forms, encoded surrogates, code points above U+10FFFF and truncated
// sequences are refused.
std::optional<std::u32string> dekodieren(std::string_view utf8);
bool ist_gueltig(std::string_view utf8);
// Never fails: every ill-formed sequence becomes U+FFFD.
std::u32string dekodieren_ersetzend(std::string_view utf8);

// Reads the code point at byte offset pos and moves pos past it; an ill-formed sequence gives none and moves
// pos past its maximal bad part (at least one byte).
std::optional<char32_t> naechstes_zeichen(std::string_view utf8, std::size_t& pos);

void anhaengen(std::string& ziel, char32_t zeichen);
std::string kodieren(std::u32string_view zeichen);

// Number of code points of valid UTF-8.
std::size_t zeichenzahl(std::string_view utf8);

bool ist_leerraum(char32_t zeichen);  // White_Space
// Cuts White_Space characters from both ends; the text must be valid UTF-8.
std::string_view trimmen(std::string_view utf8);

// Full mappings on the whole text (context such as the Greek final sigma applies).
std::string klein(std::string_view utf8);
// The same appended to `ziel`.
void klein_anhaengen(std::string& ziel, std::string_view utf8);
std::string gross(std::string_view utf8);
// Default full case folding (statuses C and F).
std::string falten(std::string_view utf8);

std::string nfc(std::string_view utf8);
std::string nfd(std::string_view utf8);

enum class Kategorie {
    Lu,
    Ll,
    Lt,
    Lm,
    Lo,
    Mn,
    Mc,
    Me,
    Nd,
    Nl,
    No,
    Pc,
    Pd,
    Ps,
    Pe,
    Pi,
    Pf,
    Po,
    Sm,
    Sc,
    Sk,
    So,
    Zs,
    Zl,
    Zp,
    Cc,
    Cf,
    Cs,
    Co,
    Cn,
};
Kategorie kategorie(char32_t zeichen);

bool ist_alphabetisch(char32_t zeichen);    // Alphabetic
bool ist_grossbuchstabe(char32_t zeichen);  // Uppercase
bool ist_numerisch(char32_t zeichen);       // general category Nd, Nl or No
// Alphabetic or numeric; not ICU's u_isalnum, which means letters and decimal digits only.
bool ist_alphanumerisch(char32_t zeichen);

}  // namespace kerbo::kern::unicode
