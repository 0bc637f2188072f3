// Downloading a large file from a real nginx on 127.0.0.1 with the download client
// against `curl -s -o` of the same URL. Counters: "throughput_ratio" = curl's time / ours
// (1 means as fast as curl), and "rss_growth_MB", how far the process's resident memory
// rose above its level before the download, which must not grow with the file size.
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "ext/DownloadRequest.h"
#include "ext/ExtDownloadClient.h"
#include "ext/Helper.h"
#include "support/NginxFixture.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

void writeLargeFile(const std::string& path, long megabytes)
{
    std::mt19937 random(7);
    std::string block(1 << 20, '\0');
    for (auto& byte : block)
        byte = static_cast<char>(random() & 0xff);
    std::ofstream out(path, std::ios::binary);
    for (long i = 0; i < megabytes; ++i) {
        block[static_cast<size_t>(i) % block.size()] ^= 0x5a; // no two megabytes alike
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

void BM_DownloadAgainstCurl(benchmark::State& state)
{
    const long megabytes = state.range(0);
    testsupport::NginxFixture nginx;
    if (!nginx.start()) {
        state.SkipWithError(nginx.lastError().c_str());
        return;
    }
    const std::string work = testsupport::makeFreshFolder("courtside-bench-download");
    writeLargeFile(nginx.docroot() + "/large.bin", megabytes);
    const std::string url = nginx.url("/large.bin");

    engine::setLogToStderr(false);
    engine::FileUtils::getInstance()->setWritablePath(work + "/writable/");
    engine::Director* director = engine::Director::getInstance();
    director->setFixedTimeStep(true);
    ExtDownloadClient* client = ExtDownloadClient::getInstance();

    const std::string mine = work + "/ours.bin";
    const std::string other = work + "/curl.bin";
    auto runOurs = [&](long& peak) {
        auto start = std::chrono::steady_clock::now();
        auto* request = new DownloadRequest();
        request->setUrl(url.c_str());
        request->setSavePath(mine.c_str());
        client->downloadRes(request);
        request->release();
        // Frames keep draining the events as a game would, at most one per frame.
        while (!fs::exists(mine)) {
            director->mainLoop();
            peak = std::max(peak, residentKilobytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto runCurl = [&] {
        const char* curlArgs[] = { "curl", "-s", "-o", other.c_str(), url.c_str(), nullptr };
        auto start = std::chrono::steady_clock::now();
        testsupport::runQuietly(curlArgs);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    double ours = 0, theirs = 0;
    long rssGrowth = 0;
    bool curlFirst = false;
    for (auto _ : state) {
        long before = residentKilobytes();
        long peak = before;
        // Alternating the order spreads the cost of writing back the previous file.
        double oursNow = 0;
        if (curlFirst) {
            theirs += runCurl();
            oursNow = runOurs(peak);
        } else {
            oursNow = runOurs(peak);
            theirs += runCurl();
        }
        curlFirst = !curlFirst;
        rssGrowth = std::max(rssGrowth, peak - before);
        ours += oursNow;
        state.SetIterationTime(oursNow);
        fs::remove(mine);
        fs::remove(other);
        while (Helper::pendingMessages() > 0)
            director->mainLoop();
    }
    ExtDownloadClient::destroyInstance();
    engine::Director::getInstance()->reset();
    engine::UserDefault::purge();
    state.counters["throughput_ratio"] = theirs / ours;
    state.counters["rss_growth_MB"] = static_cast<double>(rssGrowth) / 1024.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * megabytes * (1 << 20));
    nginx.stop();
    fs::remove_all(work);
}

BENCHMARK(BM_DownloadAgainstCurl)
    ->Arg(50)
    ->Arg(500)
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

} // namespace
