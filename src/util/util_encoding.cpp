/*
 * Runs texts through iconv and hands back freshly allocated, zero-padded buffers. convertInto does
 * the conversion itself; convertDoubling and convertPadded wrap it with a buffer size and the
 * fallback of copying the input, and the public functions choose the encodings. Unicode to GB2312
 * goes in two steps by way of UTF-8, and so does the opposite direction, so the intermediate
 * buffers are freed here and just the last one reaches the caller.
 */
#include "util/util_encoding.h"

#include "util/util_cstring.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

// Converts inLength bytes into out (outCapacity bytes). Returns the bytes written, or -1
// when the encodings are unknown or the input holds a sequence they cannot convert.
long convertInto(
    const char* from, const char* to, const char* in, size_t inLength, char* out, size_t outCapacity)
{
    // iconv_open takes the target encoding first, the reverse of this function's parameters.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return -1;
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = inLength;
    char* outPtr = out;
    size_t outLeft = outCapacity;
    // A full output buffer also counts as failure, so callers fall back rather than pass on a cut
    // text.
    bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
    // Null input makes iconv write whatever closing shift sequence a stateful encoding needs.
    if (ok)
        ok = iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    return ok ? static_cast<long>(outPtr - out) : -1;
}

// Shared by utf8ToGbk and gbkToUtf8: 2 x length + 1 bytes, the input copied with its
// terminator when the conversion fails.
char* convertDoubling(const char* from, const char* to, const char* text)
{
    if (!text)
        return nullptr;
    size_t length = std::strlen(text);
    // Twice the input suffices between these encodings: a 2-byte GB2312 character takes at most 3
    // bytes in UTF-8, and ASCII stays at 1.
    size_t capacity = 2 * length + 1;
    char* out = new char[capacity];
    long written = length ? convertInto(from, to, text, length, out, capacity - 1) : 0;
    if (written < 0) {
        std::memcpy(out, text, length + 1);
        std::memset(out + length + 1, 0, capacity - length - 1);
    } else {
        std::memset(out + written, 0, capacity - static_cast<size_t>(written));
    }
    return out;
}

// The body of convertString, writing into a caller-typed buffer of 4 x inLength + 2
// bytes so that UTF-16 results are allocated as 16-bit arrays.
void convertPadded(const char* from, const char* to, const char* in, size_t inLength, char* out)
{
    // Two bytes are held back from the conversion so that even a full result ends in a complete
    // 16-bit zero.
    size_t capacity = 4 * inLength + 2;
    long written = inLength ? convertInto(from, to, in, inLength, out, capacity - 2) : 0;
    if (written < 0) {
        std::memcpy(out, in, inLength);
        std::memset(out + inLength, 0, capacity - inLength);
    } else {
        std::memset(out + written, 0, capacity - static_cast<size_t>(written));
    }
}

size_t inputLength(const char* from, const char* text)
{
    // strlen would stop at the zero high byte of the first ASCII unit; "AB" counts as 4 bytes
    // here.
    if (std::strncmp(from, "UTF-16LE", 8) == 0)
        return 2 * gg_wcslen(reinterpret_cast<const unsigned short*>(text));
    return std::strlen(text);
}

} // namespace

char* convertString(const char* from, const char* to, const char* text)
{
    if (!from || !to || !text)
        return nullptr;
    size_t length = inputLength(from, text);
    char* out = new char[4 * length + 2];
    convertPadded(from, to, text, length, out);
    return out;
}

unsigned short* utf8ToUnicode(const char* text)
{
    if (!text)
        return nullptr;
    size_t length = std::strlen(text);
    // 2 x length + 1 units equal the 4 x length + 2 bytes that convertPadded fills.
    unsigned short* out = new unsigned short[2 * length + 1];
    convertPadded("UTF-8", "UTF-16LE", text, length, reinterpret_cast<char*>(out));
    return out;
}

char* unicodeToUtf8(const unsigned short* text)
{
    return text ? convertString("UTF-16LE", "UTF-8", reinterpret_cast<const char*>(text)) : nullptr;
}

unsigned short* gbkToUnicode(const char* text, int& length)
{
    if (!text) {
        length = 0;
        return nullptr;
    }
    // With a length of 0 or more the text needs no terminator.
    size_t inLength = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    size_t capacity = 2 * inLength + 1;
    char* utf8 = new char[capacity];
    long written = inLength ? convertInto("gb2312", "utf-8", text, inLength, utf8, capacity - 1) : 0;
    if (written < 0) {
        delete[] utf8;
        // A Latin-1 reading: one unit per byte.
        unsigned short* wide = new unsigned short[inLength + 1];
        for (size_t i = 0; i < inLength; ++i)
            wide[i] = static_cast<unsigned char>(text[i]);
        wide[inLength] = 0;
        length = static_cast<int>(2 * gg_wcslen(wide));
        return wide;
    }
    std::memset(utf8 + written, 0, capacity - static_cast<size_t>(written));
    unsigned short* wide = utf8ToUnicode(utf8);
    delete[] utf8;
    // Counted up to the first zero unit: 3 units give 6.
    length = static_cast<int>(2 * gg_wcslen(wide));
    return wide;
}

char* unicodeToGbk(const unsigned short* text)
{
    char* utf8 = unicodeToUtf8(text);
    if (!utf8)
        return nullptr;
    // If this step fails, the result holds the UTF-8 bytes.
    char* gbk = utf8ToGbk(utf8);
    delete[] utf8;
    return gbk;
}

char* utf8ToGbk(const char* text)
{
    return convertDoubling("utf-8", "gb2312", text);
}

char* gbkToUtf8(const char* text)
{
    return convertDoubling("gb2312", "utf-8", text);
}
