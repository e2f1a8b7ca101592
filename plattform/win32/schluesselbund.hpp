// The Windows credential store: one generic credential per service and user.
#pragma once

#include <memory>

#include "plattform/schluesselbund.hpp"

namespace kerbo::plattform::win32 {

std::shared_ptr<Schluesselbund> windows_schluesselbund();

}  // namespace kerbo::plattform::win32
