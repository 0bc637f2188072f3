// The raw HTTP client receiving a 100 MB body from a real nginx on 127.0.0.1, against
// `curl -s -o /dev/null` of the same URL. Counters:
//   throughput_MBps   our receive rate
//   throughput_ratio  curl's time / ours (1 means as fast as curl)
//   cpu_ratio         our process CPU time / curl's
//   slices            worker slices that delivered data; each is followed by the worker
//                     loop's 200-microsecond pause
//   pause_share       slices x 200 us / our wall time, the part of the transfer that the
//                     fixed pauses take at most
// The "NoPause" variant runs the slices back to back (the client's own in-slice waits
// stay), which shows what the worker loop's pause between slices costs in throughput.
#include "net/util_httpClient.h"
#include "support/NginxFixture.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr long kMegabytes = 100;

void writeLargeFile(const std::string& path, long megabytes)
{
    std::mt19937 random(11);
    std::string block(1 << 20, '\0');
    for (auto& byte : block)
        byte = static_cast<char>(random() & 0xff);
    std::ofstream out(path, std::ios::binary);
    for (long i = 0; i < megabytes; ++i) {
        block[static_cast<size_t>(i) % block.size()] ^= 0x5a;
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts the body and wakes the benchmark when the transfer has ended.
class CountingClient : public util_httpClient {
public:
    explicit CountingClient(bool backToBack)
        : m_backToBack(backToBack)
    {
    }
    ~CountingClient() override { Cancel(); }

    void callback() override
    {
        if (!m_backToBack) {
            util_httpClient::callback();
            return;
        }
        while (!m_done.load())
            util_httpClient::callback();
    }
    void onReceive(const char*, int length) override
    {
        m_bytes += length;
        ++m_slices;
    }
    void onFinished() override { end(true); }
    void onError(int) override { end(false); }

    bool waitForEnd()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::minutes(2), [this] { return m_done.load(); });
        return m_ok;
    }
    long long bytes() const { return m_bytes; }
    long long slices() const { return m_slices; }

private:
    void end(bool ok)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ok = ok;
        m_done = true;
        m_changed.notify_all();
    }

    bool m_backToBack;
    std::atomic<long long> m_bytes { 0 };
    std::atomic<long long> m_slices { 0 };
    std::atomic<bool> m_done { false };
    bool m_ok = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Runs curl on url; its wall and CPU seconds.
bool runCurl(const std::string& url, double& wall, double& cpu)
{
    const char* argv[] = { "curl", "-s", "-o", "/dev/null", url.c_str(), nullptr };
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return false;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void receiveAgainstCurl(benchmark::State& state, bool backToBack)
{
    testsupport::NginxFixture nginx;
    if (!nginx.start()) {
        state.SkipWithError(nginx.lastError().c_str());
        return;
    }
    const std::string file = nginx.docroot() + "/large.bin";
    writeLargeFile(file, kMegabytes);
    const std::string url = nginx.url("/large.bin");
    const long long size = kMegabytes << 20;

    double ourWall = 0, ourCpu = 0, curlWall = 0, curlCpu = 0;
    long long slices = 0;
    for (auto _ : state) {
        CountingClient client(backToBack);
        const double cpuBefore = processCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        client.Connect(url.c_str(), false);
        const bool ok = client.waitForEnd();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        client.Cancel();
        if (!ok || client.bytes() != size) {
            state.SkipWithError("transfer incomplete");
            break;
        }
        ourWall += wall;
        ourCpu += processCpuSeconds() - cpuBefore;
        slices += client.slices();
        state.SetIterationTime(wall);

        double wallCurl = 0, cpuCurl = 0;
        if (!runCurl(url, wallCurl, cpuCurl)) {
            state.SkipWithError("curl failed");
            break;
        }
        curlWall += wallCurl;
        curlCpu += cpuCurl;
    }
    std::filesystem::remove(file);
    if (ourWall <= 0)
        return;
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(size) * state.iterations());
    state.counters["throughput_MBps"] = static_cast<double>(kMegabytes) * n / ourWall;
    state.counters["throughput_ratio"] = curlWall / ourWall;
    state.counters["cpu_ours_s"] = ourCpu / n;
    state.counters["cpu_curl_s"] = curlCpu / n;
    state.counters["cpu_ratio"] = curlCpu > 0 ? ourCpu / curlCpu : 0;
    state.counters["slices"] = static_cast<double>(slices) / n;
    if (!backToBack)
        state.counters["pause_share"] = static_cast<double>(slices) * 200e-6 / ourWall;
}

void BM_UtilHttpClient100MBAgainstCurl(benchmark::State& state)
{
    receiveAgainstCurl(state, false);
}

void BM_UtilHttpClient100MBAgainstCurlNoPause(benchmark::State& state)
{
    receiveAgainstCurl(state, true);
}

} // namespace

BENCHMARK(BM_UtilHttpClient100MBAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_UtilHttpClient100MBAgainstCurlNoPause)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
