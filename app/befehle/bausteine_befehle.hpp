// The page commands with which the main window lists, edits, saves, deletes and checks snippets and creates and
// switches groups. Every change of files is followed by a reload of the store and then `bausteine-geaendert`.
#pragma once

#include <optional>
#include <string>

#include "app/befehle/aufruf.hpp"
#include "app/befehle/datensaetze.hpp"

namespace kerbo::app {

// The name under which kuerzel_pruefen reports the edited snippet while it has no id yet.
inline constexpr std::string_view dieser_baustein = "(dieser Baustein)";

Antwort bausteine_liste(const Aufruf& aufruf);
// A new snippet gets a new file, created exclusively under the first free name of its title; an existing one is
// rewritten in place through "md.neu". A group that differs from the id's group is refused with "error.id".
Antwort baustein_speichern(const Aufruf& aufruf, BausteinEingabe eingabe);
// To the desktop's trash; its own description of a failure fills "error.trash".
Antwort baustein_loeschen(const Aufruf& aufruf, std::string id);
Antwort gruppe_anlegen(const Aufruf& aufruf, std::string name);
Antwort gruppe_schalten(const Aufruf& aufruf, std::string gruppe, bool aktiv);
Antwort kuerzel_pruefen(const Aufruf& aufruf, std::string kuerzel, std::optional<std::string> id);
// What baustein_speichern would write for a new snippet, without touching a file.
Antwort datei_text(const Aufruf& aufruf, BausteinEingabe eingabe);
Antwort vorschau(const Aufruf& aufruf, std::string inhalt, std::optional<std::string> kuerzel);
Antwort symbole_sicht(const Aufruf& aufruf);
Antwort symbole_anlegen(const Aufruf& aufruf);

}  // namespace kerbo::app
