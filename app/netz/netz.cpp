// The process-wide start of the HTTPS client library.
#include "app/netz/netz.hpp"

#include <curl/curl.h>

namespace kerbo::app {

bool netz_bereit() {
    // The library's global start is not safe to run twice at once; a function-local static runs it exactly once.
    static const bool bereit = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return bereit;
}

}  // namespace kerbo::app
