/*
 * Runs libcurl's global set-up once and gives a transfer handle the options that transfers share.
 */
#include "engine/network/CurlSetup.h"

#include <mutex>

namespace engine {

void initCurlOnce()
{
    static std::once_flag s_once;
    // Threads that arrive during the set-up wait here until it has finished.
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool setCommonCurlOptions(CURL* curl, const CurlLimits& limits, char* errorBuffer)
{
    if (!curl)
        return false;
    bool ok = curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.totalSeconds) == CURLE_OK;
    // libcurl keeps this pointer rather than a copy, so the buffer must stay valid while the
    // handle uses it.
    if (ok && errorBuffer)
        ok = curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK;
    return ok;
}

} // namespace engine
