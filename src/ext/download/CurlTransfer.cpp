/*
 * Runs a length query and a file download over one libcurl handle. The query clears the handle's
 * options when it ends, so setCommonOptions has to run between it and download, which adds only
 * its own options on top. During both requests libcurl calls back into static functions that
 * receive the object as user data, and there the stop flag is polled.
 */
#include "ext/download/CurlTransfer.h"

#include "engine/network/CurlSetup.h"

#include <curl/curl.h>

namespace download {

namespace {
// Low-speed abort: below 1 byte per second for 5 seconds.
constexpr long kLowSpeedLimit = 1;
constexpr long kLowSpeedSeconds = 5;
constexpr long kReceiveBufferBytes = 128 * 1024;

engine::CurlLimits limitsOf(const TransferTimeouts& timeouts)
{
    return { static_cast<long>(timeouts.connectSeconds), static_cast<long>(timeouts.readSeconds) };
}
} // namespace

CurlTransfer::CurlTransfer(const std::atomic<bool>* stopFlag)
    : m_stop(stopFlag)
{
    // Comes before curl_easy_init, which would otherwise do libcurl's global set-up itself. The
    // handle may still be null, so isValid() has to be checked before a request.
    engine::initCurlOnce();
    m_curl = curl_easy_init();
}

CurlTransfer::~CurlTransfer()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

// fwrite counts whole items, so the product is the number of bytes stored. If libcurl hands over
// 16384 bytes (size 1) and the disk takes 10000, the return of 10000 differs from what was offered
// and libcurl fails the transfer with a write error.
size_t CurlTransfer::writeToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// Claims every byte as handled, since a smaller result would abort the query.
size_t CurlTransfer::discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

int CurlTransfer::onProgress(void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    // A non-zero return makes curl_easy_perform fail with CURLE_ABORTED_BY_CALLBACK, so a stopped
    // download ends with transferred, errorStatus and rangeRefused all false.
    if (transfer->m_stop && transfer->m_stop->load())
        return 1;
    if (transfer->m_progress)
        transfer->m_progress(total, now);
    return 0;
}

// The query's counterpart of onProgress: it can abort the request but reports no byte counts, and
// a stopped query returns 0.
int CurlTransfer::onStopCheck(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    return transfer->m_stop && transfer->m_stop->load() ? 1 : 0;
}

long long CurlTransfer::queryLength(const std::string& url, const TransferTimeouts& timeouts)
{
    // The query is held to the same rules as the transfer: a handle that cannot be
    // restricted to web addresses asks nothing.
    if (!engine::setCommonCurlOptions(m_curl, limitsOf(timeouts), m_errorBuffer)) {
        curl_easy_reset(m_curl);
        return 0;
    }
    curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_curl, CURLOPT_HEADER, 1L);
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    // With the headers "included", libcurl would print them to standard output.
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &CurlTransfer::discard);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onStopCheck);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);

    long long length = 0;
    if (curl_easy_perform(m_curl) == CURLE_OK) {
        long code = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &code);
        if (code == 200) {
            curl_off_t reported = -1;
            if (curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &reported) != CURLE_OK)
                reported = -1;
            length = reported;
        } else if (code == 404) {
            length = -1;
        }
    }
    // Without this the header and no-body settings would carry over and the following download
    // would fetch no content. A reset keeps open connections, so that download may reuse this one.
    curl_easy_reset(m_curl);
    return length;
}

bool CurlTransfer::setCommonOptions(const TransferTimeouts& timeouts)
{
    return engine::setCommonCurlOptions(m_curl, limitsOf(timeouts), m_errorBuffer);
}

CurlTransfer::Outcome CurlTransfer::download(
    const std::string& url, FILE* target, long long resumeFrom, Progress progress)
{
    m_progress = std::move(progress);
    curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, target);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &CurlTransfer::writeToFile);
    // Zero is passed on too and means the start. Nothing here seeks in target: bytes land at its
    // current position, which the caller has to match to resumeFrom.
    if (resumeFrom >= 0)
        curl_easy_setopt(m_curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeFrom));
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    // Larger blocks than the 16 KB default: fewer callbacks and writes per megabyte.
    curl_easy_setopt(m_curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    // An error page must never become the file (or the tail of a resumed archive).
    curl_easy_setopt(m_curl, CURLOPT_FAILONERROR, 1L);

    Outcome outcome;
    CURLcode code = curl_easy_perform(m_curl);
    outcome.transferred = code == CURLE_OK;
    outcome.errorStatus = code == CURLE_HTTP_RETURNED_ERROR;
    // These three ends come with an answer whose status can be read.
    if (outcome.transferred || outcome.errorStatus || code == CURLE_RANGE_ERROR)
        outcome.responseCodeRead
            = curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &outcome.responseCode) == CURLE_OK;
    // Resuming at byte 1000 and getting a plain 200 without a range gives CURLE_RANGE_ERROR with
    // code 200, so this is true. The status test keeps out range errors that came with another
    // kind of answer.
    outcome.rangeRefused = code == CURLE_RANGE_ERROR && outcome.responseCodeRead
        && outcome.responseCode >= 200 && outcome.responseCode < 300;
    // Drops the callback, so whatever it captured is not held beyond this call.
    m_progress = nullptr;
    return outcome;
}

} // namespace download
