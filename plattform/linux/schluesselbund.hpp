// The credential store of the desktop session on Linux: the Secret Service (GNOME Keyring, KWallet) through
// libsecret. There is no fallback to a plain file: without a Secret Service every operation fails.
#pragma once

#include <memory>

#include "plattform/schluesselbund.hpp"

namespace kerbo::plattform {

std::shared_ptr<Schluesselbund> geheimdienst_schluesselbund();

}  // namespace kerbo::plattform
