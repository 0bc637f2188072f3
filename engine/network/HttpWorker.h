#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// The HTTP client's transfer thread. It works on plain copies only (no engine object
// crosses to it): jobs go in, results come out, both under one mutex.
class HttpWorker {
public:
    struct Job {
        std::uint64_t id = 0;
        int type = 0; // HttpRequest::HttpRequestType
        std::string url;
        std::string data;
        std::vector<std::string> headers;
        int connectTimeout = 10;
        int readTimeout = 20;
    };
    struct Result {
        std::uint64_t id = 0;
        bool succeeded = false;
        int code = 0;
        std::vector<char> body;
        std::string error;
    };

    HttpWorker() = default;
    // Stops the thread.
    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    // Starts the thread on the first job.
    void add(Job job);
    // Results finished so far, in order.
    std::deque<Result> takeResults();
    // Aborts the transfer under way, drops waiting jobs and joins the thread. Idempotent.
    void stop();

    // Performs one transfer on the calling thread; quit aborts it.
    static Result perform(const Job& job, const std::atomic<bool>& quit);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::deque<Result> m_results;
    std::atomic<bool> m_quit { false };
    std::thread m_thread;
};

} // namespace engine
