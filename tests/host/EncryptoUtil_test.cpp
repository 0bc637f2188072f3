/*
 * Checks the C++ calls that encipher text into hex digits and decipher raw bytes, both in the
 * plain variant and in the one that stores the text's length. The encrypt and decrypt helpers wrap
 * the plain pair, own the returned buffers and check what comes back, while fromHex bridges the
 * two, since one gives hex and the other wants bytes. The expected sizes follow from the cipher
 * working on whole 4-byte words.
 */
#include "host/EncryptoUtil.h"

#include "engine/crypto/Xxtea.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Buffers handed out by EncryptoUtil must go back through its own freeBuffer, so unique_ptr's
// default delete must not be used on them.
struct FreeBuffer {
    void operator()(void* p) const { EncryptoUtil::freeBuffer(p); }
};
template <class T> using Buffer = std::unique_ptr<T, FreeBuffer>;

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    // Testing i + 1 keeps the loop inside the string and drops an odd last digit; "6162" gives the
    // bytes 0x61 and 0x62.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoul(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string encrypt(const std::string& text)
{
    int length = -1;
    Buffer<char> hex(EncryptoUtil::EncryptoStr(text.c_str(), &length));
    EXPECT_NE(hex, nullptr);
    EXPECT_EQ(int(std::string(hex.get()).size()), length);
    return hex.get();
}

std::string decrypt(const std::string& bytes)
{
    int length = -1;
    Buffer<unsigned char> plain(EncryptoUtil::DecryptoStr(bytes.data(), bytes.size(), &length));
    EXPECT_NE(plain, nullptr);
    // The reported length sets the size, not a terminator, so zero bytes within the plain text or
    // at its end survive.
    return { reinterpret_cast<const char*>(plain.get()), std::size_t(length) };
}

const std::string kKey = std::string(COURTSIDE_CRYPTO_KEY_HEAD) + COURTSIDE_CRYPTO_KEY_TAIL;

} // namespace

TEST(EncryptoUtil, KeyPiecesHaveTheDocumentedShape)
{
    EXPECT_EQ(std::string(COURTSIDE_CRYPTO_KEY_HEAD).size(), 3u);
    EXPECT_EQ(std::string(COURTSIDE_CRYPTO_KEY_TAIL).size(), 11u);
}

TEST(EncryptoUtil, HexOutputHasTwoDigitsPerCipherByte)
{
    struct Case {
        std::size_t textLength;
        int hexLength;
    };
    // Text is padded up to whole 4-byte words and each byte takes two digits: 5 characters fill 8
    // bytes and give 16 digits, 9 fill 12 and give 24.
    const Case cases[]
        = { { 0, 0 }, { 1, 8 }, { 3, 8 }, { 4, 8 }, { 5, 16 }, { 8, 16 }, { 9, 24 }, { 100, 200 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textLength);
        const std::string hex = encrypt(std::string(c.textLength, 'x'));
        EXPECT_EQ(int(hex.size()), c.hexLength);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

TEST(EncryptoUtil, OneWordTextComesBackUnenciphered)
{
    // XXTEA needs at least two words, so text of up to four characters is only padded and turned
    // into hex. Five characters fill two words and are really enciphered.
    EXPECT_EQ(encrypt("abc"), "61626300");
    EXPECT_EQ(encrypt("abcd"), "61626364");
    EXPECT_NE(encrypt("abcde").substr(0, 10), "6162636465");
}

TEST(EncryptoUtil, EnciphersWithTheAssembledKeyInThePlainLayout)
{
    const std::string text = "player=11;score=98";
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The engine's own cipher serves as the reference, so a change to the key's assembly or to the
    // word layout on either side fails here.
    const auto cipher = engine::xxteaEncrypt(bytes, engine::makeXxteaKey(kKey), engine::XxteaLayout::Plain);
    EXPECT_EQ(fromHex(encrypt(text)), std::string(cipher.begin(), cipher.end()));
}

TEST(EncryptoUtil, DecryptoStrKeepsThePadding)
{
    // The plain variant records no length, so 5 characters come back as 8 bytes. The explicit 8 is
    // needed because a string built from the bare literal would stop at its first zero.
    EXPECT_EQ(decrypt(fromHex(encrypt("hello"))), std::string("hello\0\0\0", 8));
    EXPECT_EQ(decrypt(fromHex(encrypt("12345678"))), "12345678");
    EXPECT_EQ(decrypt(""), "");
}

TEST(EncryptoUtil, CiphertextHoldingAZeroByteStillDeciphers)
{
    // Ciphertext bytes are arbitrary: find a text whose ciphertext holds a zero byte.
    std::string text;
    std::string cipher;
    for (int i = 0; i < 10000 && cipher.find('\0') == std::string::npos; ++i) {
        text = "value-" + std::to_string(i);
        cipher = fromHex(encrypt(text));
    }
    ASSERT_NE(cipher.find('\0'), std::string::npos);
    EXPECT_EQ(decrypt(cipher).substr(0, text.size()), text);
}

TEST(EncryptoUtil, LengthVariantRoundTripsAndRejectsOtherData)
{
    for (const std::string text : { "a", "abc", "abcd", "hello world", "{\"k\":[1,2,3]}" }) {
        SCOPED_TRACE(text);
        int hexLength = 0;
        Buffer<char> hex(EncryptoUtil::EncryptoStrNew(text.c_str(), &hexLength));
        // One extra word holds the length: "abc" takes 1 + 1 words, or 16 digits, and the 11
        // characters of "hello world" take 3 + 1 words, or 32 digits.
        EXPECT_EQ(hexLength, int(8 * ((text.size() + 3) / 4 + 1)));
        const std::string cipher = fromHex(hex.get());
        int length = -1;
        Buffer<unsigned char> plain(EncryptoUtil::DecryptoStrNew(cipher.data(), cipher.size(), &length));
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.get()), std::size_t(length)), text);
    }

    // Output of the plain variant has no length word, so the check turns it down.
    const std::string plainCipher = fromHex(encrypt("no length word here"));
    // Starting from -1 shows that a refusal also writes the length, rather than leaving it
    // untouched.
    int length = -1;
    Buffer<unsigned char> rejected(
        EncryptoUtil::DecryptoStrNew(plainCipher.data(), plainCipher.size(), &length));
    EXPECT_EQ(rejected, nullptr);
    EXPECT_EQ(length, 0);
}

// Null is treated like empty text: the caller still gets a buffer to free and a length of 0, not a
// null pointer.
TEST(EncryptoUtil, NullTextGivesEmptyOutput)
{
    int length = -1;
    Buffer<char> hex(EncryptoUtil::EncryptoStr(nullptr, &length));
    ASSERT_NE(hex, nullptr);
    EXPECT_STREQ(hex.get(), "");
    EXPECT_EQ(length, 0);
    Buffer<unsigned char> plain(EncryptoUtil::DecryptoStr(nullptr, &length));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(length, 0);
}
