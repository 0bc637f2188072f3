/*
 * Implements the byte string on a vector whose size includes the terminating zero. Replacements
 * mostly end in assign and additions in appendSlow, which both copy aside text that lies inside
 * the string before resizing. Conversions that grow byte by byte build a fresh string and move it
 * in at the end, so the source stays readable meanwhile. Searching, cutting and number parsing
 * pass the text and its length to helpers shared with the 16-bit string. Methods that shorten the
 * text must leave a zero as the last stored byte.
 */
#include "util/util_string8.h"

#include "util/util_cstring.h"
#include "util/util_encoding.h"
#include "util/util_number.h"
#include "util/util_stringRules.h"

#include <cstdlib>
#include <cstring>

util_string8::util_string8()
{
    Init();
}

util_string8::util_string8(const char* text)
{
    Init();
    *this = text;
}

util_string8::util_string8(const char* text, int n)
{
    Init();
    // n follows the rules of SetString, so -1 hands over ownership of text, which must then come
    // from new[].
    SetString(text, n);
}

util_string8::util_string8(util_string8&& other) noexcept
    : m_chars(std::move(other.m_chars))
{
    // Restores the terminator of the emptied source, which stays usable as an empty string.
    other.Init();
}

void util_string8::Init()
{
    if (m_chars.SetSize(1))
        m_chars[0] = 0;
}

char* util_string8::emptyBuffer()
{
    // Only reached after a failed allocation; handed out fresh so writes cannot stick.
    static thread_local char empty[1];
    empty[0] = 0;
    return empty;
}

void util_string8::assign(const char* bytes, unsigned long n)
{
    // Resizing could move or free the block that bytes points into. A string without storage has
    // an empty range here and skips the branch.
    if (bytes >= m_chars.GetData() && bytes < m_chars.GetData() + m_chars.GetSize()) {
        util_string8 copy; // bytes point into this string
        copy.assign(bytes, n);
        *this = std::move(copy);
        return;
    }
    if (!m_chars.SetSize(n + 1))
        return;
    std::memcpy(m_chars.GetData(), bytes, n);
    m_chars[n] = 0;
}

void util_string8::appendSlow(const char* bytes, unsigned long n)
{
    unsigned long size = m_chars.GetSize();
    // No terminator exists to be overwritten, so the addition becomes a plain assignment.
    if (size == 0) {
        assign(bytes, n);
        return;
    }
    const char* base = m_chars.GetData();
    if (bytes >= base && bytes < base + size) {
        // Appending a piece of this string: the growth may move it.
        util_string8 piece;
        piece.assign(bytes, n);
        appendSlow(piece.c_str(), n);
        return;
    }
    if (!m_chars.SetSize(size + n, true))
        return;
    // The first new byte replaces the old terminator: "abc" has size 4, so adding "de" makes size
    // 6 and copies to index 3. The final zero is left to SetSize.
    std::memcpy(m_chars.GetData() + size - 1, bytes, n);
}

util_string8& util_string8::operator=(const char* text)
{
    if (!text)
        Init();
    else
        assign(text, std::strlen(text));
    return *this;
}

util_string8& util_string8::operator=(const util_string8& other)
{
    if (this != &other)
        m_chars = other.m_chars;
    // An unstored source or a failed copy leaves no terminator, so one is put back.
    if (m_chars.GetSize() == 0)
        Init();
    return *this;
}

util_string8& util_string8::operator=(util_string8&& other) noexcept
{
    if (this != &other) {
        m_chars = std::move(other.m_chars);
        other.Init();
        if (m_chars.GetSize() == 0)
            Init();
    }
    return *this;
}

util_string8& util_string8::operator=(const unsigned short* text)
{
    // Each unit goes through AddWChar into a separate string, and this one changes only when the
    // whole text is converted.
    util_string8 fresh;
    if (text)
        for (const unsigned short* p = text; *p; ++p)
            fresh.AddWChar(*p);
    fresh.m_chars.FreeExtra();
    *this = std::move(fresh);
    return *this;
}

void util_string8::SetString(const char* str, int n)
{
    if (!str) {
        Init();
        return;
    }
    unsigned long length = std::strlen(str);
    if (n == -1) {
        // Ownership passes to the string; the bytes move into a block of exactly
        // strlen + 1 so that the vector's own allocator frees it later.
        char* block = static_cast<char*>(std::malloc(length + 1));
        if (block)
            std::memcpy(block, str, length + 1);
        // Freed even when malloc failed, because the caller has given it up either way; the string
        // is then empty.
        delete[] str;
        m_chars.Adopt(block, length + 1, length + 1);
        if (!block)
            Init();
        return;
    }
    // A count beyond the text is ignored, and 0 or a negative count other than -1 takes
    // everything: "hello" with 3 gives "hel", with 9 "hello".
    if (n > 0 && static_cast<unsigned long>(n) < length)
        length = static_cast<unsigned long>(n);
    assign(str, length);
}

util_string8& util_string8::operator+=(const char* text)
{
    if (text)
        appendBytes(text, std::strlen(text));
    return *this;
}

util_string8& util_string8::operator+=(const util_string8& other)
{
    appendBytes(other.c_str(), static_cast<unsigned long>(other.GetLength()));
    return *this;
}

util_string8& util_string8::operator+=(int value)
{
    char buffer[kFormatBufferSize];
    int n = util_number::formatInt(buffer, static_cast<unsigned long>(static_cast<long>(value)), false);
    appendBytes(buffer, static_cast<unsigned long>(n));
    return *this;
}

void util_string8::AddString(const char* str, int n)
{
    if (!str)
        return;
    // Unlike in SetString, a positive n is not capped at the text's length, so str must have n
    // readable bytes.
    appendBytes(str, n > 0 ? static_cast<unsigned long>(n) : std::strlen(str));
}

util_string8 util_string8::substr(int pos, int len) const
{
    int length = GetLength();
    if (pos < 0 || pos > length || len <= 0)
        return util_string8();
    // Compares with the remainder rather than adding pos and len, which could overflow. "hello"
    // from 3 with len 9 gives "lo"; pos equal to the length gives an empty string.
    if (len > length - pos)
        len = length - pos;
    util_string8 out;
    out.assign(c_str() + pos, static_cast<unsigned long>(len));
    return out;
}

void util_string8::Right(util_string8& out, int n) const
{
    // out may be this very string: assign then copies the piece aside before it resizes.
    const util_stringRules::Range range = util_stringRules::right(GetLength(), n);
    if (range.empty())
        out.Init();
    else
        out.assign(c_str() + range.pos, static_cast<unsigned long>(range.count));
}

void util_string8::Mid(util_string8& out, int pos, int n) const
{
    // The rules get both the stored size, terminator included, and the text length.
    const util_stringRules::Range range
        = util_stringRules::mid(static_cast<long>(m_chars.GetSize()), GetLength(), pos, n);
    if (range.empty())
        out.Init();
    else
        out.assign(c_str() + range.pos, static_cast<unsigned long>(range.count));
}

void util_string8::Delete(int pos, int n)
{
    int length = GetLength();
    if (pos < 0 || pos >= length || n <= 0)
        return;
    // Never removes the terminator.
    if (n > length - pos)
        n = length - pos;
    // The bytes behind the gap move down, terminator included: deleting 9 bytes at 3 from "hello"
    // removes two and leaves "hel".
    m_chars.RemoveAt(static_cast<unsigned long>(pos), static_cast<unsigned long>(n));
}

int util_string8::Find(char c, int from) const
{
    return util_stringRules::findUnit(c_str(), GetLength(), c, from);
}

int util_string8::Find(const char* s, int from) const
{
    // strstr works on terminated text, so a match beyond a zero byte inside the string is not
    // found.
    return util_stringRules::findText(c_str(), GetLength(), s, from,
        [](const char* haystack, const char* pattern) { return std::strstr(haystack, pattern); });
}

int util_string8::Compare(const char* s, bool ignoreCase, int n) const
{
    // Null ranks below every string, the empty one included.
    if (!s)
        return 1;
    if (n <= 0)
        return ignoreCase ? stricmp(c_str(), s) : std::strcmp(c_str(), s);
    return ignoreCase ? strnicmp(c_str(), s, static_cast<size_t>(n))
                      : std::strncmp(c_str(), s, static_cast<size_t>(n));
}

int util_string8::IndexOf(const char* const* list, int count, int notFound, int firstCharOnly) const
{
    if (!list)
        return notFound;
    for (int i = 0; i < count; ++i) {
        // Null items are skipped but keep their index: in { "cat", null, "dog" } the text "dog" is
        // found at 2.
        if (!list[i])
            continue;
        // With firstCharOnly at 1 just the first bytes must agree, and an empty string then
        // matches an empty item. Any other value asks for full equality.
        if (firstCharOnly == 1 ? list[i][0] == c_str()[0] : std::strcmp(list[i], c_str()) == 0)
            return i;
    }
    return notFound;
}

namespace {

bool trims(char byte, char c)
{
    // With c at 0, the space and all control bytes below it are trimmed. The unsigned cast keeps
    // bytes from 0x80 up, such as UTF-8 parts, from counting as negative and being cut.
    return c == 0 ? static_cast<unsigned char>(byte) <= 32 : byte == c;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

void util_string8::TrimRight(char c)
{
    int length = GetLength();
    int end = length;
    const char* text = c_str();
    // Only finds the new end: "ab  " goes from 4 to 2. SetLength then cuts once and writes the
    // terminator.
    while (end > 0 && trims(text[end - 1], c))
        --end;
    if (end < length)
        SetLength(end);
}

void util_string8::TrimLeft(char c)
{
    int length = GetLength();
    int start = 0;
    const char* text = c_str();
    while (start < length && trims(text[start], c))
        ++start;
    // Removes the whole run in one move. If every byte was trimmed, the terminator alone remains.
    if (start > 0)
        m_chars.RemoveAt(0, static_cast<unsigned long>(start));
}

void util_string8::MakeFirstUpper()
{
    int length = GetLength();
    char* text = GetBuffer();
    bool afterLetter = false;
    for (int i = 0; i < length; ++i) {
        bool letter = isAsciiLetter(text[i]);
        // Only ASCII letters count, so a digit, a space or a byte of a multi-byte character starts
        // a new word: "3d" becomes "3D".
        if (letter && !afterLetter && text[i] >= 'a' && text[i] <= 'z')
            text[i] = static_cast<char>(text[i] - ('a' - 'A'));
        afterLetter = letter;
    }
}

bool util_string8::IsNum() const
{
    return util_number::isNum(c_str(), static_cast<size_t>(GetLength()));
}

int util_string8::ToInt(int base, bool percent) const
{
    return util_number::parseInt(c_str(), static_cast<size_t>(GetLength()), base, percent);
}

int util_string8::ToInt(const char* text, int len, int base, bool percent)
{
    if (!text)
        return 0;
    // A positive len is used as given, so text needs no terminator but must have that many bytes.
    size_t n = len <= 0 ? std::strlen(text) : static_cast<size_t>(len);
    return util_number::parseInt(text, n, base, percent);
}

double util_string8::ToFloat() const
{
    int length = GetLength();
    if (length == 0)
        return 0;
    const char* text = c_str();
    if ((length > 1 && text[1] == 'x') || (length > 2 && text[2] == 'X'))
        return static_cast<unsigned>(ToInt(16, false));
    return std::strtod(text, nullptr);
}

void util_string8::FromInt(unsigned long value, bool hex)
{
    char buffer[kFormatBufferSize];
    int n = util_number::formatInt(buffer, value, hex);
    assign(buffer, static_cast<unsigned long>(n));
}

void util_string8::FromFloat(double value)
{
    char buffer[kFormatBufferSize];
    int n = util_number::formatDouble(buffer, value);
    assign(buffer, static_cast<unsigned long>(n));
}

void util_string8::FromFloat(float value)
{
    // The cast selects the double overload; without it the call would resolve to this function
    // again and never end.
    FromFloat(static_cast<double>(value));
}

// No size is passed, so buffer must have room for the formatted number and its terminator. A null
// buffer is ignored.
void util_string8::FormatV(char* buffer, int value, bool hex)
{
    if (buffer)
        util_number::formatInt(buffer, static_cast<unsigned long>(static_cast<long>(value)), hex);
}

void util_string8::FormatV(char* buffer, float value)
{
    FormatV(buffer, static_cast<double>(value));
}

void util_string8::FormatV(char* buffer, double value)
{
    if (buffer)
        util_number::formatDouble(buffer, value);
}

bool util_string8::ConvertFrom(const char* src, unsigned char encoding, int n)
{
    if (!src) {
        Init();
        return IsGBEncoding(encoding);
    }
    if (!IsGBEncoding(encoding)) {
        // n is passed on unchanged, so -1 makes SetString take over src and delete it.
        SetString(src, n);
        return false;
    }
    int length = static_cast<int>(std::strlen(src));
    // A positive n limits the bytes converted but cannot reach past the terminator.
    if (n > 0 && n < length)
        length = n;
    unsigned short* units = gbkToUnicode(src, length);
    util_string8 fresh;
    for (const unsigned short* p = units; *p; ++p)
        fresh.AddWChar(*p);
    // The units are a new[] block owned here and are needed until the loop above has read them.
    delete[] units;
    fresh.m_chars.FreeExtra();
    *this = std::move(fresh);
    return true;
}

bool util_string8::ConvertFrom(unsigned char encoding)
{
    // Converts the string's own bytes in place; for other numbers the text stays as it is and the
    // result is false.
    if (encoding != 12 && encoding != 14 && encoding != 15 && encoding != 16)
        return false;
    char* utf8 = gbkToUtf8(c_str());
    *this = utf8;
    delete[] utf8;
    return true;
}

void util_string8::ConvertToGB()
{
    // The result is a separate block, copied into the string before it is freed.
    char* gb = utf8ToGbk(c_str());
    *this = gb;
    delete[] gb;
}

bool util_string8::SetLength(int n)
{
    if (n < 0)
        n = 0;
    unsigned long old = m_chars.GetSize();
    if (!m_chars.SetSize(static_cast<unsigned long>(n) + 1, true))
        return false;
    // Shrinking needs a new terminator: "hello" has size 6, so length 3 gives size 4 and a zero at
    // index 3. When growing, the caller fills the added bytes, as util_package::readEntry does,
    // and the last one is left to SetSize.
    if (old == 0 || static_cast<unsigned long>(n) + 1 < old)
        m_chars[static_cast<unsigned long>(n)] = 0;
    return true;
}

bool util_string8::operator==(const util_string8& other) const
{
    return GetLength() == other.GetLength()
        && std::memcmp(c_str(), other.c_str(), static_cast<size_t>(GetLength())) == 0;
}

bool util_string8::operator==(const char* text) const
{
    // Null equals no string, not even an empty one.
    return text && std::strcmp(c_str(), text) == 0;
}

bool util_string8::operator<(const util_string8& other) const
{
    int a = GetLength();
    int b = other.GetLength();
    // Compares the common part as unsigned bytes. If that ties, the shorter string comes first, so
    // "ab" sorts before "abc" and equal strings give false both ways.
    int c = std::memcmp(c_str(), other.c_str(), static_cast<size_t>(a < b ? a : b));
    return c != 0 ? c < 0 : a < b;
}
