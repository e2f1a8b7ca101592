// A text field as a program shows it: a UTF-8 text with a caret and a selection. The caret stops between
// characters, and CR LF counts as one stop.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kerbo::plattform::sim {

class Textfeld {
  public:
    // Replaces the selection; the caret ends after the new text.
    void einfuegen(std::string_view text);
    // Without auswaehlen a selection collapses to its left or right end; with it the selection grows or shrinks at
    // the caret.
    void links(bool auswaehlen = false);
    void rechts(bool auswaehlen = false);
    // Remove the selection, else one stop before or after the caret.
    void ruecktaste();
    void entfernen();

    const std::string& text() const { return text_; }
    std::size_t schreibmarke() const { return marke_; }
    // Byte offsets of the selection; equal when nothing is selected.
    std::size_t anfang() const;
    std::size_t ende() const;
    std::string_view auswahl() const;

  private:
    std::size_t stopp_links(std::size_t pos) const;
    std::size_t stopp_rechts(std::size_t pos) const;
    void auswahl_loeschen();

    std::string text_;
    std::size_t marke_ = 0;
    std::size_t anker_ = 0;
};

}  // namespace kerbo::plattform::sim
