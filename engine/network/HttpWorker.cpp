/*
 * Runs HTTP transfers one at a time on a background thread, between a job queue and a result
 * queue. add() queues a job and wakes run(), which takes the oldest one, passes it to perform()
 * without holding the mutex and queues the outcome for takeResults(). The atomic quit flag ends
 * both the wait for jobs and, through curl's progress callback, a transfer under way. Nothing
 * clears the flag after stop(), so a stopped worker accepts no more jobs.
 */
#include "engine/network/HttpWorker.h"

#include "engine/network/CurlSetup.h"
#include "engine/network/HttpRequest.h"

#include <curl/curl.h>

#include <chrono>

namespace engine {

namespace {

// Curl calls this for each piece of the body; returning any other count than the one offered would
// make it fail the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* userdata)
{
    auto* body = static_cast<std::vector<char>*>(userdata);
    body->insert(body->end(), data, data + size * count);
    return size * count;
}

// What the progress callback watches: the stop request, and the time since the last
// byte arrived, which curl's own low-speed check measures too coarsely for a read
// time-out of a few seconds.
struct Watch {
    const std::atomic<bool>* quit;
    std::chrono::steady_clock::duration readTimeout;
    // No real count equals -1, so the first progress call records a change and starts the clock
    // there.
    curl_off_t lastCount = -1;
    std::chrono::steady_clock::time_point lastChange = std::chrono::steady_clock::now();
    bool timedOut = false;
};

// Curl calls this repeatedly during the transfer, and a nonzero return aborts it.
int watchTransfer(void* userdata, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto* watch = static_cast<Watch*>(userdata);
    if (watch->quit->load())
        return 1;
    const auto now = std::chrono::steady_clock::now();
    // Sent bytes count as progress too, so a slow upload does not time out while it still moves.
    const curl_off_t count = downloaded + uploaded;
    if (count != watch->lastCount) {
        watch->lastCount = count;
        watch->lastChange = now;
        return 0;
    }
    if (now - watch->lastChange >= watch->readTimeout) {
        watch->timedOut = true;
        return 1;
    }
    return 0;
}

} // namespace

HttpWorker::~HttpWorker()
{
    stop();
}

void HttpWorker::add(Job job)
{
    initCurlOnce();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_quit)
        return;
    m_jobs.push_back(std::move(job));
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_one();
}

std::deque<HttpWorker::Result> HttpWorker::takeResults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::deque<Result> results;
    results.swap(m_results);
    return results;
}

void HttpWorker::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that run() cannot test its condition, miss the notification and
        // then sleep for good.
        m_quit = true;
        m_jobs.clear();
        m_wake.notify_all();
    }
    // Joining happens after the lock is released, because run() needs the mutex to leave its wait;
    // a thread cannot join itself.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void HttpWorker::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            if (m_quit)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The mutex is free during the transfer, so add() and takeResults() do not wait for the
        // network.
        Result result = perform(job, m_quit);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_quit)
            return;
        m_results.push_back(std::move(result));
    }
}

HttpWorker::Result HttpWorker::perform(const Job& job, const std::atomic<bool>& quit)
{
    Result result;
    result.id = job.id;
    if (job.type != HttpRequest::kHttpGet && job.type != HttpRequest::kHttpPost) {
        result.error = "unsupported request type";
        return result;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "cannot start a transfer";
        return result;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    // No limit on the whole transfer: the read time-out below ends a stalled one.
    if (!setCommonCurlOptions(curl, CurlLimits { static_cast<long>(job.connectTimeout), 0 }, errorText)) {
        curl_easy_cleanup(curl);
        result.error = "cannot set up a transfer";
        return result;
    }
    curl_slist* headers = nullptr;
    for (const std::string& line : job.headers)
        headers = curl_slist_append(headers, line.c_str());

    curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    // Curl calls the progress function only when this is switched off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // The read time-out: the transfer fails once it has gone that long without a byte.
    Watch watch { &quit, std::chrono::seconds(job.readTimeout) };
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, watchTransfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (job.type == HttpRequest::kHttpPost) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // Curl keeps only the pointer, so job.data must outlive the transfer; the explicit size
        // lets zero bytes through.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, job.data.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.data.size()));
    }

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.code = static_cast<int>(status);
    // Tested first, as curl would report this abort merely as one made by a callback.
    if (watch.timedOut) {
        result.error = "Read timed out after " + std::to_string(job.readTimeout) + " seconds without data";
    } else if (code != CURLE_OK) {
        result.error = errorText[0] ? errorText : curl_easy_strerror(code);
    } else {
        // A completed 404 leaves succeeded false, code 404 and error empty.
        result.succeeded = status >= 200 && status < 300;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

} // namespace engine
