// The four update commands on the updater's application handle, and the handle's seams that belong to the shell.
#pragma once

#include "app/aktualisierung/aktualisierung.hpp"
#include "app/befehle/aufruf.hpp"

namespace kerbo::app {

// The handle with the shell's seams filled from the application: whether "haupt" is there, shown and minimised,
// whether a fill-in form is open or an insertion holds the desktop (the user is busy then, and a silent
// installation waits), events to every window, exit and restart. The setup registers the handle without them (a
// handle that held the application among the application's states would keep it alive forever) and binds a copy
// wherever one works: in each update command, and for the scheduler's thread.
Anwendungsgriff an_anwendung_gebunden(Anwendungsgriff griff, const Anwendung& app);

// The bodies, in a namespace of their own: the updater's functions of the same names take the handle.
namespace befehl {

Antwort aktualisierung_sicht(const Aufruf& aufruf);
// The version the background check found, from the registered handle's cell or, without one, the process's own.
Antwort aktualisierung_bereit(const Aufruf& aufruf);
// Task bodies. The running mark is taken by one exchange and given back on every way out, an exception included.
Antwort aktualisierung_suchen(const Aufruf& aufruf);
// False when there is nothing to install. After a successful installation the process restarts and the page
// gets no answer; only a shell whose restart comes back sees true.
Antwort aktualisierung_installieren(const Aufruf& aufruf);

}  // namespace befehl
}  // namespace kerbo::app
