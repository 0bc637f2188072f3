/*
 * Checks XXTEA encryption against known ciphertexts and against the rules for layout, length and
 * keys. Small helpers turn hex, text and a generated pattern into byte vectors, which pass through
 * xxteaEncrypt and xxteaDecrypt with a key from makeXxteaKey. The WithLength layout appends a word
 * holding the data's length, which decryption uses to cut the padding and to refuse unsuitable
 * input. The Plain layout has no such word, so the padding stays in the result. Word-level calls
 * serve where a test must choose the words itself.
 */
#include "engine/crypto/Xxtea.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using engine::XxteaLayout;

namespace {

// Reads two digits per byte, so "6162" gives 0x61, 0x62; an odd digit at the end is ignored.
std::vector<std::uint8_t> fromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string toHex(const std::vector<std::uint8_t>& bytes)
{
    static const char* s_digits = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : bytes) {
        // High half first and in lower case, so the result compares directly with the expected
        // strings: 0x5d gives "5d".
        hex += s_digits[b >> 4];
        hex += s_digits[b & 15];
    }
    return hex;
}

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return { text.begin(), text.end() };
}

std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(i * 37 + 11);
    return bytes;
}

// 64-bit FNV-1a: XOR the byte in, then multiply, wrapping modulo 2^64. It lets a long ciphertext
// be compared as one number.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Ciphertexts produced by the xxtea-node package (1.1.5), the JavaScript port of the
// widely used xxtea library whose file layout the configuration files use.
struct ReferenceVector {
    const char* key;
    const char* plainHex;
    const char* cipherHex;
};

const ReferenceVector kReferenceVectors[] = {
    { "fenwick-marmalades", "61", "5dbe2820daaadac7" },
    { "fenwick-marmalades", "61626364", "52a9b124c94853fd" },
    { "fenwick-marmalades", "68656c6c6f", "f58a1e070e590e92a1cff321" },
    { "fenwick-marmalades",
        "7b226e616d65223a22636f757274222c22706c6179657273223a5b312c322c335d2c226f70656e223a747275657d",
        "672a33250da894b9d1c0e9d77765d901e059b43cb1adf6ec7252ad6c1c3986469665d56a2eb556be60b8c960db1adb"
        "0815e7665b" },
    { "1234567890", "48656c6c6f20576f726c6421", "d5fb9a60e1a494a6035283d1792fd2d4" },
    { "0123456789abcdef", "0000000000000000", "6fa0b97995f7731a34295ce8" },
    { "", "73686f7274206b6579", "101266fd2cc685cc97cd881d57766a21" },
};

} // namespace

TEST(Xxtea, WithLengthMatchesReferenceLibrary)
{
    for (const auto& v : kReferenceVectors) {
        SCOPED_TRACE(std::string("key '") + v.key + "' plain " + v.plainHex);
        const auto key = engine::makeXxteaKey(v.key);
        const auto cipher = engine::xxteaEncrypt(fromHex(v.plainHex), key, XxteaLayout::WithLength);
        EXPECT_EQ(toHex(cipher), v.cipherHex);

        // Deciphers the reference bytes, not the output above, so a fault shared by both
        // directions can't cancel itself out.
        const auto plain = engine::xxteaDecrypt(fromHex(v.cipherHex), key, XxteaLayout::WithLength);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(toHex(*plain), v.plainHex);
    }
}

TEST(Xxtea, LongInputMatchesReferenceLibrary)
{
    // 251 words: few rounds (6), where an off-by-one in the round count shows.
    const auto key = engine::makeXxteaKey("fenwick-marmalades");
    const auto cipher = engine::xxteaEncrypt(pattern(1000), key, XxteaLayout::WithLength);
    // 1000 bytes make 250 words and the length word is the 251st: 251 * 4 = 1004.
    ASSERT_EQ(cipher.size(), 1004u);
    EXPECT_EQ(toHex({ cipher.begin(), cipher.begin() + 16 }), "209ebc8810ce28f6e9d02a10b34e4e89");
    EXPECT_EQ(fnv1a(cipher), 0xf75c4d6c7356ff20ull);
}

TEST(Xxtea, PlainLayoutEnciphersTheWordsAsTheyAre)
{
    // The reference library's output for "abcd" is the plain encipherment of the two
    // words "abcd" and 4 (its length word).
    const auto key = engine::makeXxteaKey("fenwick-marmalades");
    // Words are stored lowest byte first, so 04000000 is the number 4.
    const auto cipher = engine::xxteaEncrypt(fromHex("6162636404000000"), key, XxteaLayout::Plain);
    EXPECT_EQ(toHex(cipher), "52a9b124c94853fd");

    const auto plain = engine::xxteaDecrypt(cipher, key, XxteaLayout::Plain);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(toHex(*plain), "6162636404000000");
}

TEST(Xxtea, PlainLayoutPadsToWholeWordsAndKeepsThePadding)
{
    const auto key = engine::makeXxteaKey("some key");
    const auto cipher = engine::xxteaEncrypt(bytesOf("hello"), key, XxteaLayout::Plain);
    // Five bytes are padded to two words. Nothing records the 5, so decryption returns all eight
    // bytes.
    ASSERT_EQ(cipher.size(), 8u);
    const auto plain = engine::xxteaDecrypt(cipher, key, XxteaLayout::Plain);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, fromHex("68656c6c6f000000"));
}

// XXTEA mixes each word with its neighbours and needs at least two, so a lone word passes through.
// Shorter text is still padded with zeros: "abc" gives 61626300.
TEST(Xxtea, SingleWordComesBackUnchanged)
{
    const auto key = engine::makeXxteaKey("fenwick-marmalades");
    struct Case {
        const char* text;
        const char* expectedHex;
    };
    const Case cases[] = { { "a", "61000000" }, { "abc", "61626300" }, { "abcd", "61626364" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toHex(engine::xxteaEncrypt(bytesOf(c.text), key, XxteaLayout::Plain)), c.expectedHex);
        auto plain = engine::xxteaDecrypt(fromHex(c.expectedHex), key, XxteaLayout::Plain);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(toHex(*plain), c.expectedHex);
    }

    std::uint32_t word = 0x12345678u;
    engine::xxteaEncipherWords(&word, 1, key);
    EXPECT_EQ(word, 0x12345678u);
    engine::xxteaDecipherWords(&word, 1, key);
    EXPECT_EQ(word, 0x12345678u);
}

TEST(Xxtea, EmptyInputGivesEmptyOutput)
{
    const auto key = engine::makeXxteaKey("k");
    for (auto layout : { XxteaLayout::Plain, XxteaLayout::WithLength }) {
        EXPECT_TRUE(engine::xxteaEncrypt({}, key, layout).empty());
        auto plain = engine::xxteaDecrypt({}, key, layout);
        // An empty result still has a value, which tells it apart from refused input. WithLength
        // adds no length word here either.
        ASSERT_TRUE(plain.has_value());
        EXPECT_TRUE(plain->empty());
    }
}

TEST(Xxtea, RoundTripsEveryLengthAroundTheWordBoundaries)
{
    const auto key = engine::makeXxteaKey("fenwick-marmalades");
    for (std::size_t size = 1; size <= 70; ++size) {
        SCOPED_TRACE(size);
        const auto data = pattern(size);
        const auto cipher = engine::xxteaEncrypt(data, key, XxteaLayout::WithLength);
        // Data words rounded up, plus the length word: size 4 gives 4 * (1 + 1) = 8 bytes and size
        // 5 gives 4 * (2 + 1) = 12.
        EXPECT_EQ(cipher.size(), 4 * ((size + 3) / 4 + 1));
        EXPECT_NE(std::vector<std::uint8_t>(cipher.begin(), cipher.begin() + long(size)), data);
        const auto plain = engine::xxteaDecrypt(cipher, key, XxteaLayout::WithLength);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(*plain, data);
    }
}

TEST(Xxtea, LengthCheckRejectsWrongKeysAndPlainData)
{
    const auto key = engine::makeXxteaKey("fenwick-marmalades");
    const auto cipher
        = engine::xxteaEncrypt(bytesOf("{\"level\":3,\"name\":\"arena\"}"), key, XxteaLayout::WithLength);
    // With the wrong key the last word deciphers to a number that doesn't fit the data's size,
    // which is how the mismatch is noticed.
    EXPECT_FALSE(
        engine::xxteaDecrypt(cipher, engine::makeXxteaKey("another-key-here"), XxteaLayout::WithLength)
            .has_value());
    // Text that was never enciphered, 27 bytes long and so not a whole number of words, is refused
    // through an empty optional.
    EXPECT_FALSE(
        engine::xxteaDecrypt(bytesOf("{\"level\":3,\"name\":\"arena\"}\n"), key, XxteaLayout::WithLength)
            .has_value());
}

TEST(Xxtea, LengthCheckBoundsAreInclusive)
{
    // Deciphered words [w0, w1, length]: 8 bytes are available, so lengths 5..8 pass.
    const auto key = engine::makeXxteaKey("bounds");
    struct Case {
        std::uint32_t length;
        bool accepted;
    };
    // Length 4 would have needed one data word and 9 would need three, so neither fits two. In 32
    // bits 0xffffffff + 3 wraps to 2, so rounding up must not let the largest value through.
    const Case cases[] = { { 4, false }, { 5, true }, { 8, true }, { 9, false }, { 0xffffffffu, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Enciphered by hand, because xxteaEncrypt writes the true length and could not produce
        // the refused cases.
        std::vector<std::uint32_t> words = { 0x64636261u, 0x68676665u, c.length };
        engine::xxteaEncipherWords(words.data(), words.size(), key);
        std::vector<std::uint8_t> bytes(12);
        // Lays the words out lowest byte first: byte 5 is words[1] >> 8, cut to 0x66.
        for (std::size_t i = 0; i < 12; ++i)
            bytes[i] = std::uint8_t(words[i / 4] >> (8 * (i % 4)));
        const auto plain = engine::xxteaDecrypt(bytes, key, XxteaLayout::WithLength);
        EXPECT_EQ(plain.has_value(), c.accepted);
        if (plain) {
            EXPECT_EQ(plain->size(), c.length);
        }
    }
}

TEST(Xxtea, KeyUsesTheFirstSixteenBytesZeroPadded)
{
    // The first key has 18 characters, and its last two are dropped.
    EXPECT_EQ(engine::makeXxteaKey("fenwick-marmalades"), engine::makeXxteaKey("fenwick-marmalad"));
    // The explicit length 6 keeps the zeros in the string; without it the string would end at the
    // first one.
    EXPECT_EQ(engine::makeXxteaKey("abc"), engine::makeXxteaKey(std::string("abc\0\0\0", 6)));
    const engine::XxteaKey expected = { 0x64636261u, 0, 0, 0 };
    EXPECT_EQ(engine::makeXxteaKey("abcd"), expected);
}
