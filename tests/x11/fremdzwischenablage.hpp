// Other programs' clipboards on the test desktop: an owner that serves the targets it is given (in pieces when
// large), or hangs, or sends pieces for ever; and a stand-in clipboard manager that copies the clipboard when a
// program hands it over at its end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kerbo::x11test {

// A target with its type and item width; 16- and 32-bit items little-endian in the bytes.
struct Fremdziel {
    std::string name;
    std::string typ;
    int breite = 8;
    std::string bytes;
};

enum class Verhalten : std::uint8_t {
    antworten,  // serves every target, in pieces above the piece size
    haengen,    // takes the clipboard and answers nothing
    troepfeln,  // announces every target in pieces and never sends the last
};

class Fremdbesitzer {
  public:
    // Takes the clipboard at a time of the server; besitzt() tells whether that worked.
    explicit Fremdbesitzer(std::vector<Fremdziel> ziele, Verhalten verhalten = Verhalten::antworten,
                           std::size_t stueck = 64 * 1024);
    ~Fremdbesitzer();
    Fremdbesitzer(const Fremdbesitzer&) = delete;
    Fremdbesitzer& operator=(const Fremdbesitzer&) = delete;

    bool besitzt() const;
    // Whether another program took the clipboard since.
    bool verloren() const;
    // The loss reaches the owner as an event of its own, after the taker's call has returned: waits for it, bounded.
    bool verlust_abwarten() const;

  private:
    struct Innen;
    std::unique_ptr<Innen> innen_;
};

// Owns CLIPBOARD_MANAGER; asked for SAVE_TARGETS it copies every target of the clipboard and serves them itself.
class Ersatzverwalter {
  public:
    Ersatzverwalter();
    ~Ersatzverwalter();
    Ersatzverwalter(const Ersatzverwalter&) = delete;
    Ersatzverwalter& operator=(const Ersatzverwalter&) = delete;

    bool bereit() const;
    // How many hand-overs it answered.
    int uebernommen() const;

  private:
    struct Innen;
    std::unique_ptr<Innen> innen_;
};

}  // namespace kerbo::x11test
