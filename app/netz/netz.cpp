// The process-wide start of the HTTPS client library and the shared request settings.
#include "app/netz/netz.hpp"

namespace kerbo::app {

bool netz_bereit() {
    // The library's global start is not safe to run twice at once; a function-local static runs it exactly once.
    static const bool bereit = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return bereit;
}

void sicher_einstellen(CURL* curl, const std::string& benutzeragent) {
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, benutzeragent.c_str());
}

void ca_einstellen(CURL* curl, std::string_view pem) {
    curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    // The system's folder of roots would be trusted beside the blob.
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
}

}  // namespace kerbo::app
