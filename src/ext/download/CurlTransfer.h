#pragma once

#include "ext/download/TransferTimeouts.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

namespace download {

// One libcurl easy handle for one download: the length query, then the transfer into an
// open file. Download worker only. The transfer stops early only when the stop flag is
// raised (the client is being destroyed); otherwise it runs to its end or its timeouts.
class CurlTransfer {
public:
    // Called with this transfer's expected total and received byte counts.
    using Progress = std::function<void(long long total, long long now)>;

    explicit CurlTransfer(const std::atomic<bool>* stopFlag);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    bool isValid() const { return m_curl != nullptr; }

    // HEAD request: the reported length for 200 (-1 when the server gave none), -1 for
    // 404, 0 for any other answer or a failed request. Resets the handle afterwards.
    long long queryLength(const std::string& url, const TransferTimeouts& timeouts);

    // The options every transfer shares (engine::setCommonCurlOptions: http and https
    // only, TLS verification, no signals, the error buffer) with the connect time-out and
    // the read time-out as the limit of the whole transfer. False when libcurl refused one.
    bool setCommonOptions(const TransferTimeouts& timeouts);

    struct Outcome {
        bool transferred = false; // libcurl finished without error
        bool errorStatus = false; // the server answered 400 or above; nothing was written
        bool rangeRefused = false; // asked to resume, the server sent the whole file instead
        bool responseCodeRead = false;
        long responseCode = 0;
    };
    // GET url into target, from byte resumeFrom when it is non-negative. An answer of 400
    // or above writes nothing into target.
    Outcome download(const std::string& url, FILE* target, long long resumeFrom, Progress progress);

private:
    static size_t writeToFile(char* data, size_t size, size_t count, void* file);
    static size_t discard(char* data, size_t size, size_t count, void* unused);
    static int onProgress(void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t);
    static int onStopCheck(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    CURL* m_curl;
    const std::atomic<bool>* m_stop;
    Progress m_progress;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

} // namespace download
