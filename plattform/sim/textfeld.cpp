// A text field as a program shows it: a UTF-8 text with a caret and a selection.
#include "plattform/sim/textfeld.hpp"

#include <algorithm>

namespace kerbo::plattform::sim {
namespace {

bool folgebyte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::size_t Textfeld::anfang() const {
    return std::min(marke_, anker_);
}
std::size_t Textfeld::ende() const {
    return std::max(marke_, anker_);
}
std::string_view Textfeld::auswahl() const {
    return std::string_view(text_).substr(anfang(), ende() - anfang());
}

std::size_t Textfeld::stopp_links(std::size_t pos) const {
    if (pos == 0) return 0;
    if (pos >= 2 && text_.compare(pos - 2, 2, "\r\n") == 0) return pos - 2;
    --pos;
    while (pos > 0 && folgebyte(text_[pos])) --pos;
    return pos;
}

std::size_t Textfeld::stopp_rechts(std::size_t pos) const {
    if (pos >= text_.size()) return text_.size();
    if (text_.compare(pos, 2, "\r\n") == 0) return pos + 2;
    ++pos;
    while (pos < text_.size() && folgebyte(text_[pos])) ++pos;
    return pos;
}

void Textfeld::auswahl_loeschen() {
    const std::size_t a = anfang();
    text_.erase(a, ende() - a);
    marke_ = anker_ = a;
}

void Textfeld::einfuegen(std::string_view text) {
    auswahl_loeschen();
    text_.insert(marke_, text);
    marke_ = anker_ = marke_ + text.size();
}

void Textfeld::links(bool auswaehlen) {
    if (auswaehlen) {
        marke_ = stopp_links(marke_);
        return;
    }
    marke_ = anker_ = marke_ == anker_ ? stopp_links(marke_) : anfang();
}

void Textfeld::rechts(bool auswaehlen) {
    if (auswaehlen) {
        marke_ = stopp_rechts(marke_);
        return;
    }
    marke_ = anker_ = marke_ == anker_ ? stopp_rechts(marke_) : ende();
}

void Textfeld::ruecktaste() {
    if (marke_ == anker_) marke_ = stopp_links(marke_);
    auswahl_loeschen();
}

void Textfeld::entfernen() {
    if (marke_ == anker_) marke_ = stopp_rechts(marke_);
    auswahl_loeschen();
}

}  // namespace kerbo::plattform::sim
