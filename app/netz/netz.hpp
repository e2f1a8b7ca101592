// The process-wide start of the HTTPS client library, shared by every module that sends requests.
#pragma once

namespace kerbo::app {

// Starts the library once per process, whichever thread comes first; later calls only report the outcome.
// Every module calls it before its first request and treats false as a failed request.
bool netz_bereit();

}  // namespace kerbo::app
