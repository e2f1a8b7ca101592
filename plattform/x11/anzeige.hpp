// Connections to the X server. A connection that breaks (the server went away) is marked lost instead of ending the
// process, so the code that owns it can close it and try again later.
#pragma once

#include <memory>
#include <string>

struct _XDisplay;

namespace kerbo::plattform::x11 {

using Display = ::_XDisplay;

struct AnzeigeSchliesser {
    void operator()(Display* anzeige) const;
};
using Anzeige = std::unique_ptr<Display, AnzeigeSchliesser>;

// Opens a connection to the named display ($DISPLAY when empty); none when there is no server.
Anzeige anzeige_oeffnen(const std::string& name);

// Whether the connection broke; every call on it is useless from then on.
bool anzeige_verloren(Display* anzeige);

}  // namespace kerbo::plattform::x11
