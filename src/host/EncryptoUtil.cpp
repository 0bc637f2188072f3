/*
 * Turns text into XXTEA ciphertext written as hex, and raw ciphertext bytes back into plain bytes.
 * Both directions build the key afresh on each call and differ between the plain and the "New"
 * forms only in the layout passed down, so data must be deciphered with the layout that enciphered
 * it. The two directions are not mirror images: hex output has to be turned back into bytes before
 * it is deciphered.
 */
#include "host/EncryptoUtil.h"

#include "engine/crypto/Xxtea.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Two pieces joined here rather than one literal, so the whole key never appears as a
// single string in the binary.
engine::XxteaKey cryptoKey()
{
    std::string key(COURTSIDE_CRYPTO_KEY_HEAD);
    key += COURTSIDE_CRYPTO_KEY_TAIL;
    // Must come before the loop, which zeroes the text the words are made from.
    const engine::XxteaKey words = engine::makeXxteaKey(key);
    // Do not leave the assembled text behind in freed memory.
    volatile char* bytes = key.data();
    for (std::size_t i = 0; i < key.size(); ++i)
        bytes[i] = 0;
    return words;
}

std::span<const std::uint8_t> bytesOf(const char* text)
{
    // Null enciphers just as "" does, and strlen never sees it.
    if (!text)
        return {};
    return { reinterpret_cast<const std::uint8_t*>(text), std::strlen(text) };
}

void setLength(int* outLength, std::size_t length)
{
    if (outLength)
        *outLength = int(length);
}

char* toHex(const std::vector<std::uint8_t>& bytes, int* outLength)
{
    static const char kDigits[] = "0123456789abcdef";
    // Two digits per byte plus the terminator: 3 bytes take 7 chars, and the reported length is 6.
    auto* hex = static_cast<char*>(std::malloc(bytes.size() * 2 + 1));
    if (!hex) {
        setLength(outLength, 0);
        return nullptr;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // High half first: 0xA7 becomes "a7".
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    hex[bytes.size() * 2] = '\0';
    setLength(outLength, bytes.size() * 2);
    return hex;
}

unsigned char* toBuffer(const std::vector<std::uint8_t>& bytes, int* outLength)
{
    // One spare zero byte so that a caller may treat the result as text.
    auto* buffer = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
    if (!buffer) {
        setLength(outLength, 0);
        return nullptr;
    }
    // An empty vector's data() may be null, which memcpy does not allow even for zero bytes.
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = 0;
    setLength(outLength, bytes.size());
    return buffer;
}

unsigned char* decrypt(const char* data, std::size_t length, int* outLength, engine::XxteaLayout layout)
{
    std::span<const std::uint8_t> bytes;
    if (data)
        bytes = { reinterpret_cast<const std::uint8_t*>(data), length };
    auto plain = engine::xxteaDecrypt(bytes, cryptoKey(), layout);
    // Null means failure; an empty plaintext would still give a non-null buffer holding just the
    // zero byte.
    if (!plain) {
        setLength(outLength, 0);
        return nullptr;
    }
    return toBuffer(*plain, outLength);
}

} // namespace

char* EncryptoUtil::EncryptoStr(const char* text, int* outLength)
{
    return toHex(engine::xxteaEncrypt(bytesOf(text), cryptoKey(), engine::XxteaLayout::Plain), outLength);
}

unsigned char* EncryptoUtil::DecryptoStr(const char* data, int* outLength)
{
    return decrypt(data, data ? std::strlen(data) : 0, outLength, engine::XxteaLayout::Plain);
}

unsigned char* EncryptoUtil::DecryptoStr(const char* data, std::size_t length, int* outLength)
{
    return decrypt(data, length, outLength, engine::XxteaLayout::Plain);
}

char* EncryptoUtil::EncryptoStrNew(const char* text, int* outLength)
{
    return toHex(
        engine::xxteaEncrypt(bytesOf(text), cryptoKey(), engine::XxteaLayout::WithLength), outLength);
}

unsigned char* EncryptoUtil::DecryptoStrNew(const char* data, int* outLength)
{
    return decrypt(data, data ? std::strlen(data) : 0, outLength, engine::XxteaLayout::WithLength);
}

unsigned char* EncryptoUtil::DecryptoStrNew(const char* data, std::size_t length, int* outLength)
{
    return decrypt(data, length, outLength, engine::XxteaLayout::WithLength);
}

// Matches the malloc in toHex and toBuffer, so delete must not be used on these buffers; null is
// accepted.
void EncryptoUtil::freeBuffer(void* buffer)
{
    std::free(buffer);
}
