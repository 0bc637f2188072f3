// Unpacking a 200 MB archive of 2,000 files with upZipFile against `unzip -o -q` of the
// same archive into another folder, in one run. Counter "ratio" = our time / unzip's.
#include "ext/download/ZipUnpacker.h"
#include "support/NginxFixture.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// Builds a tree of generated files, packs it once with the zip command, then in each iteration
// times the in-process unpacker and the unzip command on that same archive. The unpacker's time
// becomes the benchmark's reported time, while both times are summed for the counters. Everything
// lives under one root folder, which is removed at the end.
constexpr int kFiles = 2000;
constexpr size_t kFileBytes = 100 * 1024; // 2,000 × 100 KB = 200 MB

// Half incompressible (like images), half text-like, so inflate has real work.
std::string fileContents(std::mt19937& random, int index)
{
    std::string bytes(kFileBytes, '\0');
    for (size_t i = 0; i < kFileBytes / 2; ++i)
        bytes[i] = static_cast<char>(random() & 0xff);
    std::string line = "local value_" + std::to_string(index) + " = { x = 1, y = 2, name = \"court\" }\n";
    // The index runs on from the first half, so the text starts mid-line: with a 49-character
    // line, 51200 % 49 = 44.
    for (size_t i = kFileBytes / 2; i < kFileBytes; ++i)
        bytes[i] = line[i % line.size()];
    return bytes;
}

double secondsOf(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_UpZipFileAgainstUnzipCommand(benchmark::State& state)
{
    const std::string root = testsupport::makeFreshFolder("courtside-bench-unzip");
    const std::string source = root + "/source";
    // The fixed seed gives the same bytes on every run, and sharing one generator across the files
    // keeps their random halves different.
    std::mt19937 random(42);
    for (int i = 0; i < kFiles; ++i) {
        // Spreads the files over 40 folders of 50, so file 41 lands in folder1.
        fs::path file
            = fs::path(source) / ("folder" + std::to_string(i % 40)) / ("file" + std::to_string(i) + ".dat");
        fs::create_directories(file.parent_path());
        std::string bytes = fileContents(random, i);
        // The temporary stream closes at the end of this statement, so the data is written out
        // before zip reads it.
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string archive = root + "/big.zip";
    // -D leaves out folder entries, so folders must be created from the file paths.
    const char* zipArgs[] = { "zip", "-q", "-r", "-D", archive.c_str(), ".", nullptr };
    if (testsupport::runQuietly(zipArgs, source) != 0) {
        state.SkipWithError("the zip command failed");
        fs::remove_all(root);
        return;
    }
    fs::remove_all(source);

    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const std::string mine = root + "/ours/";
        const std::string other = root + "/unzip";
        double oursNow = secondsOf([&] {
            benchmark::DoNotOptimize(download::unzipArchive(archive.c_str(), mine.c_str(), false, nullptr));
        });
        const char* unzipArgs[] = { "unzip", "-o", "-q", archive.c_str(), "-d", other.c_str(), nullptr };
        theirs += secondsOf([&] { testsupport::runQuietly(unzipArgs); });
        ours += oursNow;
        state.SetIterationTime(oursNow);
        // Removing both outputs makes the next iteration create files again instead of overwriting
        // them.
        fs::remove_all(mine);
        fs::remove_all(other);
    }
    state.counters["upZipFile_s"] = ours / static_cast<double>(state.iterations());
    state.counters["unzip_s"] = theirs / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / theirs;
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileBytes));
    fs::remove_all(root);
}

BENCHMARK(BM_UpZipFileAgainstUnzipCommand)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
