/*
 * Reads little-endian numbers, strings and bit fields from a buffer the caller keeps alive. Byte
 * readers move pos alone, while breadUBit also holds the unread low bits of its last byte in
 * bitBuffer, so byteAligment must run before a bit run that starts on a fresh byte. Reads past the
 * end give zeros and leave pos at size, with no error reported.
 */
#include "vuRori/bitStream.h"

#include <cstring>

void bitStreamInit(bitStream* stream, const unsigned char* data, int size)
{
    stream->data = data;
    stream->pos = 0;
    stream->bitsLeft = 0;
    stream->size = size;
    stream->bitBuffer = 0;
}

int bremaining(const bitStream* stream)
{
    return stream->pos >= stream->size ? 0 : stream->size - stream->pos;
}

int bstringLength(const bitStream* stream)
{
    int remaining = bremaining(stream);
    if (remaining == 0)
        return -1;
    const void* zero = std::memchr(stream->data + stream->pos, 0, static_cast<size_t>(remaining));
    // -1 means no terminator before the end, as distinct from 0 for an empty string.
    if (!zero)
        return -1;
    return static_cast<int>(static_cast<const unsigned char*>(zero) - (stream->data + stream->pos));
}

namespace {

// The hot path of every reader; kept local so calls inside the library are inlined.
inline unsigned int readByte(bitStream* stream)
{
    if (stream->pos >= stream->size || stream->pos < 0) {
        stream->pos = stream->size;
        return 0;
    }
    return stream->data[stream->pos++];
}

} // namespace

unsigned int breadByte(bitStream* stream)
{
    if (stream->pos >= stream->size || stream->pos < 0) {
        stream->pos = stream->size;
        return 0;
    }
    return stream->data[stream->pos++];
}

unsigned int breadWord(bitStream* stream)
{
    unsigned int low = readByte(stream);
    unsigned int high = readByte(stream);
    return low | (high << 8);
}

unsigned int breadDWord(bitStream* stream)
{
    if (stream->pos >= 0 && stream->pos + 4 <= stream->size) {
        const unsigned char* p = stream->data + stream->pos;
        stream->pos += 4;
        return static_cast<unsigned int>(p[0]) | (static_cast<unsigned int>(p[1]) << 8)
            | (static_cast<unsigned int>(p[2]) << 16) | (static_cast<unsigned int>(p[3]) << 24);
    }
    // Near the end the missing high bytes read as zero: with only 0x34 0x12 left the result is
    // 0x1234.
    unsigned int b0 = breadByte(stream);
    unsigned int b1 = breadByte(stream);
    unsigned int b2 = breadByte(stream);
    unsigned int b3 = breadByte(stream);
    return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
}

float breadFloat(bitStream* stream)
{
    unsigned int word = breadDWord(stream);
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

const char* breadString(bitStream* stream)
{
    int length = bstringLength(stream);
    if (length < 0) {
        stream->pos = stream->size;
        return "";
    }
    const char* text = reinterpret_cast<const char*>(stream->data + stream->pos);
    stream->pos += length + 1;
    // Points into the buffer, not to a copy, so it lives only as long as the data.
    return text;
}

unsigned int breadUBit(bitStream* stream, int n)
{
    if (n <= 0)
        return 0;
    unsigned int value = 0;
    // Bits come highest first. Ten bits from 0xAB 0xCD: 0xAB << 2 gives 0x2AC, then the top two
    // bits of 0xCD make 0x2AF, and six bits (0x0D) wait for the next call.
    while (n > stream->bitsLeft) {
        value |= static_cast<unsigned int>(stream->bitBuffer) << (n - stream->bitsLeft);
        n -= stream->bitsLeft;
        stream->bitBuffer = static_cast<int>(readByte(stream));
        stream->bitsLeft = 8;
    }
    int keep = stream->bitsLeft - n;
    value |= static_cast<unsigned int>(stream->bitBuffer) >> keep;
    stream->bitBuffer &= (1 << keep) - 1;
    stream->bitsLeft = keep;
    return value;
}

int breadSBit(bitStream* stream, int n)
{
    unsigned int value = breadUBit(stream, n);
    // Extends the sign bit: five bits 10110 (22) become -10. At 32 bits the value is already full
    // width, and shifting by 32 would be undefined.
    if (n > 0 && n < 32 && (value & (1u << (n - 1))))
        value |= ~0u << n;
    return static_cast<int>(value);
}

float breadFBit(bitStream* stream, int n)
{
    // Scales by 1/65536, so a raw 0x18000 in an 18-bit field gives 1.5.
    return static_cast<float>(breadSBit(stream, n)) * 0.000015258789f;
}

void byteAligment(bitStream* stream)
{
    // pos already stands after the partly read byte, so dropping the leftover bits is enough.
    stream->bitsLeft = 0;
    stream->bitBuffer = 0;
}
