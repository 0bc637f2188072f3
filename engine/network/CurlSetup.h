#pragma once

#include <curl/curl.h>

namespace engine {

// libcurl's process-wide set-up, done once. Its global initialisation is not thread-safe,
// so every user of libcurl calls this before its first handle, on any thread.
void initCurlOnce();

// Limits of one transfer, in seconds; 0 leaves libcurl's default (no limit on the whole
// transfer, libcurl's own connect time-out).
struct CurlLimits {
    long connectSeconds = 0;
    long totalSeconds = 0;
};

// The options every transfer of the engine and of the system shares: web addresses only
// (http and https, for the first request and for any redirect it follows, so that a URL a
// script or a server names can never read local files or reach other services), TLS peer
// and host verification, no signals (transfers run on worker threads), the limits, and
// errorBuffer (CURL_ERROR_SIZE bytes, or null) for libcurl's error text. False when
// libcurl refused one of them; the handle must not be used then.
bool setCommonCurlOptions(CURL* curl, const CurlLimits& limits, char* errorBuffer);

} // namespace engine
