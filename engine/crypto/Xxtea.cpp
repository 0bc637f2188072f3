/*
 * Encrypts and decrypts byte buffers with the XXTEA block cipher, treating the whole buffer as one
 * block of 32-bit words. Bytes are packed into little-endian words, mixed in place and unpacked
 * again, so results do not depend on the host's byte order. The layout must match on both sides:
 * with WithLength, a last word carries the byte count and lets decryption drop the padding.
 */
#include "engine/crypto/Xxtea.h"

#include <bit>
#include <cstring>
#include <limits>

namespace engine {

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9u;

// p picks the key word together with e, so both directions must pass the same p for a given word.
inline std::uint32_t mix(
    std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::size_t p, std::uint32_t e, const XxteaKey& key)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

std::vector<std::uint32_t> toWords(std::span<const std::uint8_t> data, std::size_t extraWords)
{
    // Rounds up to whole words and zero-fills the rest: 5 bytes give 2 words, plus any extra ones
    // at the end.
    std::vector<std::uint32_t> words((data.size() + 3) / 4 + extraWords, 0);
    if constexpr (std::endian::native == std::endian::little) {
        if (!data.empty())
            std::memcpy(words.data(), data.data(), data.size());
    } else {
        for (std::size_t i = 0; i < data.size(); ++i)
            words[i / 4] |= std::uint32_t(data[i]) << (8 * (i % 4));
    }
    return words;
}

// byteCount must not exceed four times the word count; neither branch checks it.
std::vector<std::uint8_t> toBytes(const std::vector<std::uint32_t>& words, std::size_t byteCount)
{
    std::vector<std::uint8_t> bytes(byteCount);
    if constexpr (std::endian::native == std::endian::little) {
        if (byteCount)
            std::memcpy(bytes.data(), words.data(), byteCount);
    } else {
        for (std::size_t i = 0; i < byteCount; ++i)
            bytes[i] = std::uint8_t(words[i / 4] >> (8 * (i % 4)));
    }
    return bytes;
}

} // namespace

XxteaKey makeXxteaKey(std::string_view key)
{
    XxteaKey words {};
    // Bytes past the sixteenth are ignored and a shorter key leaves the remaining bytes zero. The
    // cast to an unsigned byte keeps characters above 127 from sign-extending into the
    // neighbouring bytes.
    for (std::size_t i = 0; i < key.size() && i < 16; ++i)
        words[i / 4] |= std::uint32_t(static_cast<std::uint8_t>(key[i])) << (8 * (i % 4));
    return words;
}

void xxteaEncipherWords(std::uint32_t* v, std::size_t n, const XxteaKey& key)
{
    // A word needs a neighbour to mix with, so fewer than two are left unchanged; this also keeps
    // n = 0 away from the division below.
    if (n < 2)
        return;
    // Short blocks get more rounds: 32 for 2 words, 23 for 3, and 6 once n exceeds 52.
    std::uint32_t rounds = 6 + std::uint32_t(52 / n);
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    do {
        sum += kDelta;
        const std::uint32_t e = (sum >> 2) & 3;
        std::size_t p = 0;
        for (; p < n - 1; ++p) {
            const std::uint32_t y = v[p + 1];
            z = v[p] += mix(sum, y, z, p, e, key);
        }
        // The last word wraps round to v[0], which this round has already changed; p has reached n
        // - 1 here.
        const std::uint32_t y = v[0];
        z = v[n - 1] += mix(sum, y, z, p, e, key);
    } while (--rounds);
}

void xxteaDecipherWords(std::uint32_t* v, std::size_t n, const XxteaKey& key)
{
    if (n < 2)
        return;
    std::uint32_t rounds = 6 + std::uint32_t(52 / n);
    // Starts from the sum encryption ended with, wrapping modulo 2^32, and steps back to zero.
    // Words are undone from last to first, so each mix sees the neighbours it saw when encrypting.
    std::uint32_t sum = rounds * kDelta;
    std::uint32_t y = v[0];
    do {
        const std::uint32_t e = (sum >> 2) & 3;
        std::size_t p = n - 1;
        for (; p > 0; --p) {
            const std::uint32_t z = v[p - 1];
            y = v[p] -= mix(sum, y, z, p, e, key);
        }
        const std::uint32_t z = v[n - 1];
        y = v[0] -= mix(sum, y, z, p, e, key);
        sum -= kDelta;
    } while (--rounds);
}

std::vector<std::uint8_t> xxteaEncrypt(
    std::span<const std::uint8_t> data, const XxteaKey& key, XxteaLayout layout)
{
    if (data.empty())
        return {};
    const bool withLength = layout == XxteaLayout::WithLength;
    // The length word is 32 bits wide; a longer input cannot be described by it.
    if (withLength && data.size() > std::numeric_limits<std::uint32_t>::max())
        return {};
    std::vector<std::uint32_t> words = toWords(data, withLength ? 1 : 0);
    if (withLength)
        words.back() = std::uint32_t(data.size());
    xxteaEncipherWords(words.data(), words.size(), key);
    return toBytes(words, words.size() * 4);
}

std::optional<std::vector<std::uint8_t>> xxteaDecrypt(
    std::span<const std::uint8_t> data, const XxteaKey& key, XxteaLayout layout)
{
    if (data.empty())
        return std::vector<std::uint8_t> {};
    std::vector<std::uint32_t> words = toWords(data, 0);
    xxteaDecipherWords(words.data(), words.size(), key);
    // No length is stored in this layout, so zero padding stays: 5 bytes encrypted come back as 8.
    if (layout == XxteaLayout::Plain)
        return toBytes(words, words.size() * 4);

    // Signed arithmetic: for a single word the lower bound is negative, not a huge
    // unsigned number, so only a stored length of 0 passes there.
    const std::int64_t available = 4 * (std::int64_t(words.size()) - 1);
    const std::int64_t length = words.back();
    // Padding is at most 3 bytes, so with 3 words the stored length must be 5 to 8. Anything else
    // gives nullopt, which also keeps toBytes within the words.
    if (length < available - 3 || length > available)
        return std::nullopt;
    return toBytes(words, std::size_t(length));
}

} // namespace engine
