// XXTEA over a 5 MB configuration file, and the whole loader path (decipher and parse).

#include "ConfigDocument.h"
#include "engine/crypto/Xxtea.h"
#include "host/UtilExt.h"
#include "util/util_json.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times XXTEA in both directions on a generated 5 MB document, then deciphering and parsing
// together. plainFile() and encryptedFile() each build their bytes on first use and keep them for
// the whole process, the second from the first.
const std::vector<std::uint8_t>& plainFile()
{
    static const std::string kText = benchcrypto::makeConfigDocument(benchcrypto::kDocumentSize);
    static const std::vector<std::uint8_t> kBytes(kText.begin(), kText.end());
    return kBytes;
}

// The key and the WithLength layout have to match those passed to xxteaDecrypt, since this is the
// input it deciphers.
const std::vector<std::uint8_t>& encryptedFile()
{
    static const std::vector<std::uint8_t> kCipher = engine::xxteaEncrypt(
        plainFile(), engine::makeXxteaKey(getGameTeaKey()), engine::XxteaLayout::WithLength);
    return kCipher;
}

void xxteaDecrypt5MB(benchmark::State& state)
{
    const auto key = engine::makeXxteaKey(getGameTeaKey());
    for (auto _ : state) {
        auto plain = engine::xxteaDecrypt(encryptedFile(), key, engine::XxteaLayout::WithLength);
        if (!plain)
            state.SkipWithError("did not decipher");
        benchmark::DoNotOptimize(plain->data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(encryptedFile().size()));
}
BENCHMARK(xxteaDecrypt5MB)->Unit(benchmark::kMillisecond);

void xxteaEncrypt5MB(benchmark::State& state)
{
    const auto key = engine::makeXxteaKey(getGameTeaKey());
    for (auto _ : state) {
        // The result vector is allocated and freed on each pass, so that cost is included.
        auto cipher = engine::xxteaEncrypt(plainFile(), key, engine::XxteaLayout::WithLength);
        benchmark::DoNotOptimize(cipher.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(plainFile().size()));
}
BENCHMARK(xxteaEncrypt5MB)->Unit(benchmark::kMillisecond);

void decodeEncryptedConfig5MB(benchmark::State& state)
{
    // Taking the reference here builds the ciphertext before the clock starts.
    const auto& cipher = encryptedFile();
    for (auto _ : state) {
        // The returned object belongs to the caller; freeing it on each pass is part of the time.
        std::unique_ptr<util_json> json(decodeConfigData(cipher.data(), cipher.size(), true));
        if (json->isEmpty())
            state.SkipWithError("did not parse");
    }
    // Counts ciphertext bytes, as xxteaDecrypt5MB does, so the two rates can be set side by side.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(cipher.size()));
}
BENCHMARK(decodeEncryptedConfig5MB)->Unit(benchmark::kMillisecond);

} // namespace
