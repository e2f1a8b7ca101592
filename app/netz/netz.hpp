// The process-wide start of the HTTPS client library and the settings every request of the program shares, for
// the account client and the updater alike.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

namespace kerbo::app {

// Starts the library once per process, whichever thread comes first; later calls only report the outcome.
// Every module calls it before its first request and treats false as a failed request.
bool netz_bereit();

struct CurlFreigeben {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlGriff = std::unique_ptr<CURL, CurlFreigeben>;

// What no request of the program goes without: https only, a redirect handed back instead of followed, the
// peer's certificate and host name checked with TLS 1.2 or later, no signals (requests run on worker threads),
// and the user agent. There is no switch that turns a check off: tests trust a CA of their own instead.
void sicher_einstellen(CURL* curl, const std::string& benutzeragent);

// Trusts only the CA certificates in the PEM text, in place of the system's roots.
void ca_einstellen(CURL* curl, std::string_view pem);

}  // namespace kerbo::app
