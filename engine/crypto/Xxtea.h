#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

// Corrected block TEA (XXTEA): delta 0x9E3779B9, 6 + 52 / n rounds over n little-endian
// 32-bit words, 128-bit key. Pure functions, safe on any thread.

using XxteaKey = std::array<std::uint32_t, 4>;

// The first 16 bytes of key as four little-endian words; a shorter key is zero-padded.
XxteaKey makeXxteaKey(std::string_view key);

enum class XxteaLayout {
    // The bytes, zero-padded to whole words, are enciphered as they are; nothing records
    // the original length, so deciphering returns every word, padding included.
    Plain,
    // The layout of the widely used xxtea library: one final word holding the plaintext
    // length is appended before enciphering and checked after deciphering.
    WithLength,
};

// In-place word routines. Fewer than two words are left unchanged: the cipher needs two.
void xxteaEncipherWords(std::uint32_t* words, std::size_t count, const XxteaKey& key);
void xxteaDecipherWords(std::uint32_t* words, std::size_t count, const XxteaKey& key);

// Empty input gives empty output. The output always has a whole number of words.
std::vector<std::uint8_t> xxteaEncrypt(
    std::span<const std::uint8_t> data, const XxteaKey& key, XxteaLayout layout);

// Input whose length is not a multiple of 4 is zero-padded to whole words first.
// WithLength: nullopt when the final word is not a length that fits the other words
// (between 4(n - 1) - 3 and 4(n - 1)), which is how wrong keys and plain data show up.
// Plain never fails.
std::optional<std::vector<std::uint8_t>> xxteaDecrypt(
    std::span<const std::uint8_t> data, const XxteaKey& key, XxteaLayout layout);

} // namespace engine
