/*
 * Implements the 16-bit string on a vector whose last unit is the terminating zero. Cuts, number
 * formatting and assignment from units end in assign, and additions end in append; both cope with
 * source text that lies inside the string itself. UTF-8 input runs through decodeUtf8 and GB input
 * through gbkToUnicode, whose new[] result is freed once it has been copied. A vector of size 0,
 * as a failed allocation can leave, reads as an empty string through c_str and GetLength.
 */
#include "util/util_string16.h"

#include "util/util_cstring.h"
#include "util/util_encoding.h"
#include "util/util_number.h"
#include "util/util_stringRules.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

// Appends the UCS-2 units of a UTF-8 text through emit; code points above the 16-bit range
// become surrogate pairs.
template <class Emit> void decodeUtf8(const char* text, Emit emit)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned c = *p;
        // The lead byte tells how many bytes follow. 0xC0 and 0xC1 could only start overlong
        // forms, and 0xF5 and up would exceed 0x10FFFF, so they count as invalid. Plain ASCII also
        // gets 0 here and leaves through the single-byte branch below.
        int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
        unsigned cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
        bool ok = extra > 0;
        // Each following byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC. The
        // terminating zero is no continuation byte, so a sequence cut short stops here without
        // reading past the end.
        for (int i = 1; ok && i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Refuses values written with more bytes than they need, and those beyond the Unicode
        // range.
        if (ok && ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            // Steps over this one byte only, so the bytes after it get their own chance to start a
            // sequence.
            emit(static_cast<unsigned short>(c));
            ++p;
            continue;
        }
        if (cp >= 0x10000) {
            // For 0x1F600 the rest is 0xF600: its upper ten bits 0x3D give 0xD83D, its lower ten
            // bits 0x200 give 0xDE00.
            cp -= 0x10000;
            emit(static_cast<unsigned short>(0xD800 | (cp >> 10)));
            emit(static_cast<unsigned short>(0xDC00 | (cp & 0x3FF)));
        } else {
            emit(static_cast<unsigned short>(cp));
        }
        p += extra + 1;
    }
}

bool isGB(unsigned char encoding)
{
    // Any other number, 13 included, makes ConvertFrom read its source as UTF-8.
    return encoding == 2 || encoding == 12 || encoding == 14 || encoding == 15 || encoding == 16;
}

int copyUnits(const unsigned short* src, unsigned short* dst, int capacity)
{
    // Without room for even the terminator nothing is written. Otherwise dst ends in a zero, also
    // for a null src, and longer text is cut to capacity - 1 units.
    if (!dst || capacity <= 0)
        return 0;
    int n = 0;
    if (src)
        while (n < capacity - 1 && src[n]) {
            dst[n] = src[n];
            ++n;
        }
    dst[n] = 0;
    return n;
}

} // namespace

util_string16::util_string16()
{
    Init();
}

util_string16::util_string16(const unsigned short* text)
{
    Init();
    *this = text;
}

util_string16::util_string16(util_string16&& other) noexcept
    : m_units(std::move(other.m_units))
{
    // Gives the emptied source its terminator back, so it stays a usable empty string.
    other.Init();
}

void util_string16::Init()
{
    if (m_units.SetSize(1))
        m_units[0] = 0;
}

void util_string16::assign(const unsigned short* units, unsigned long n)
{
    const unsigned short* base = m_units.GetData();
    // Resizing may move or overwrite the storage that units points into, so a piece of this string
    // is copied aside first. The copy has storage of its own, which ends the recursion after one
    // level.
    if (base && units >= base && units < base + m_units.GetSize()) {
        util_string16 copy;
        copy.assign(units, n);
        *this = std::move(copy);
        return;
    }
    if (!m_units.SetSize(n + 1, false))
        return;
    std::memcpy(m_units.GetData(), units, n * sizeof(unsigned short));
    m_units[n] = 0;
}

void util_string16::append(const unsigned short* units, unsigned long n)
{
    unsigned long size = m_units.GetSize();
    // With no terminator stored yet there is no slot to overwrite, so the text is simply assigned.
    if (size == 0) {
        assign(units, n);
        return;
    }
    const unsigned short* base = m_units.GetData();
    if (units >= base && units < base + size) {
        util_string16 piece;
        piece.assign(units, n);
        append(piece.c_str(), n);
        return;
    }
    if (!m_units.SetSize(size + n, true))
        return;
    // Starts on the old terminator: "abc" has size 4, so adding two units makes size 6 and writes
    // at index 3. The new last unit is not written here; the string relies on SetSize for its
    // zero.
    std::memcpy(m_units.GetData() + size - 1, units, n * sizeof(unsigned short));
}

util_string16& util_string16::operator=(const util_string16& other)
{
    if (this != &other)
        m_units = other.m_units;
    // The source may have had no storage, or the copy may have failed; either way the terminator
    // is restored.
    if (m_units.GetSize() == 0)
        Init();
    return *this;
}

util_string16& util_string16::operator=(util_string16&& other) noexcept
{
    if (this != &other) {
        m_units = std::move(other.m_units);
        other.Init();
        if (m_units.GetSize() == 0)
            Init();
    }
    return *this;
}

util_string16& util_string16::operator=(const unsigned short* text)
{
    if (!text)
        Init();
    else
        assign(text, gg_wcslen(text));
    return *this;
}

util_string16& util_string16::operator=(const char* text)
{
    // Decoding into a separate string keeps text readable to its end even if it points into this
    // object's storage.
    util_string16 fresh;
    if (text)
        decodeUtf8(text, [&fresh](unsigned short u) { fresh += u; });
    fresh.m_units.FreeExtra();
    *this = std::move(fresh);
    return *this;
}

util_string16& util_string16::operator+=(const unsigned short* text)
{
    if (text)
        append(text, gg_wcslen(text));
    return *this;
}

util_string16& util_string16::operator+=(unsigned short unit)
{
    append(&unit, 1);
    return *this;
}

void util_string16::SetString(const unsigned short* src, int n)
{
    if (!src) {
        Init();
        return;
    }
    unsigned long length = gg_wcslen(src);
    // The units are copied and src is then deleted, so the caller must not touch src again. Any
    // other n leaves src with the caller: for "hello", 3 takes three units and 9 takes all five.
    if (n == -1) {
        util_string16 fresh;
        fresh.assign(src, length);
        fresh.m_units.FreeExtra();
        delete[] src;
        *this = std::move(fresh);
        return;
    }
    if (n > 0 && static_cast<unsigned long>(n) < length)
        length = static_cast<unsigned long>(n);
    assign(src, length);
}

void util_string16::Right(util_string16& out, int n) const
{
    // The range is already clipped to the text. out may be this same string, since assign copies
    // such a piece aside.
    const util_stringRules::Range range = util_stringRules::right(GetLength(), n);
    if (range.empty())
        out.Init();
    else
        out.assign(c_str() + range.pos, static_cast<unsigned long>(range.count));
}

void util_string16::Mid(util_string16& out, int pos, int n) const
{
    const util_stringRules::Range range
        = util_stringRules::mid(static_cast<long>(m_units.GetSize()), GetLength(), pos, n);
    if (range.empty())
        out.Init();
    else
        out.assign(c_str() + range.pos, static_cast<unsigned long>(range.count));
}

int util_string16::Find(unsigned short unit, int from) const
{
    return util_stringRules::findUnit(c_str(), GetLength(), unit, from);
}

int util_string16::Find(const unsigned short* text, int from) const
{
    return util_stringRules::findText(c_str(), GetLength(), text, from, gg_wcsstr);
}

int util_string16::Compare(const unsigned short* text, bool ignoreCase, int n) const
{
    // Any string, even an empty one, ranks above null.
    if (!text)
        return 1;
    if (n <= 0)
        return ignoreCase ? wcsicmp(c_str(), text) : gg_wcscmp(c_str(), text);
    return ignoreCase ? wcsnicmp(c_str(), text, static_cast<size_t>(n))
                      : gg_wcsncmp(c_str(), text, static_cast<size_t>(n));
}

int util_string16::Compare(const unsigned short* a, const unsigned short* b)
{
    // Null ranks below any text and equals another null: (a, null) gives 1 - 0 = 1.
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    return gg_wcscmp(a, b);
}

bool util_string16::IsNum() const
{
    return util_number::isNum(c_str(), static_cast<size_t>(GetLength()));
}

int util_string16::ToInt(int base, bool percent) const
{
    return util_number::parseInt(c_str(), static_cast<size_t>(GetLength()), base, percent);
}

double util_string16::ToFloat() const
{
    int length = GetLength();
    if (length == 0)
        return 0;
    const unsigned short* text = c_str();
    if ((length > 1 && text[1] == 'x') || (length > 2 && text[2] == 'X'))
        return static_cast<unsigned>(ToInt(16, false));
    // wcstod needs wchar_t, which can be wider than a unit, so each unit is widened. The extra
    // element carries the terminator that stops the parse.
    std::vector<wchar_t> wide(text, text + length + 1);
    return std::wcstod(wide.data(), nullptr);
}

void util_string16::MakeFirstUpper()
{
    int length = GetLength();
    unsigned short* text = m_units.GetData();
    // A letter is raised only if no ASCII letter stands right before it, so "ab c1d" becomes "Ab
    // C1D". Other letters keep their case.
    bool afterLetter = false;
    for (int i = 0; i < length; ++i) {
        unsigned short u = text[i];
        bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (letter && !afterLetter && u >= 'a')
            text[i] = static_cast<unsigned short>(u - ('a' - 'A'));
        afterLetter = letter;
    }
}

void util_string16::FromInt(int value, bool hex)
{
    char buffer[32];
    int n = util_number::formatInt(buffer, static_cast<unsigned long>(static_cast<long>(value)), hex);
    unsigned short units[32];
    for (int i = 0; i <= n; ++i)
        units[i] = static_cast<unsigned char>(buffer[i]);
    assign(units, static_cast<unsigned long>(n));
}

bool util_string16::ConvertFrom(const char* src, unsigned char encoding)
{
    if (!src) {
        Init();
        // The result reports the encoding, not success, so it is the same with or without a
        // source.
        return isGB(encoding);
    }
    if (!isGB(encoding)) {
        *this = src;
        return false;
    }
    int length = -1;
    unsigned short* units = gbkToUnicode(src, length);
    *this = units;
    delete[] units;
    return true;
}

char* util_string16::ConvertTo(unsigned char encoding) const
{
    // An empty string gives null as well, so a caller must expect null even for encoding 13.
    if (encoding != 13 || IsEmpty())
        return nullptr;
    std::vector<char> bytes;
    const unsigned short* text = c_str();
    for (int i = 0; i < GetLength(); ++i) {
        unsigned short u = text[i];
        if (u < 0x80) {
            bytes.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (u >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            // A unit from 0x800 up is split 4 + 6 + 6 bits: 0x20AC becomes E2 82 AC.
            bytes.push_back(static_cast<char>(0xE0 | (u >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    char* out = new char[bytes.size() + 1];
    std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = 0;
    return out;
}

int util_string16::GBToUCS(const char* src, unsigned short* dst, int capacity)
{
    if (!src)
        return copyUnits(nullptr, dst, capacity);
    int length = -1;
    unsigned short* units = gbkToUnicode(src, length);
    int n = copyUnits(units, dst, capacity);
    delete[] units;
    return n;
}

int util_string16::UTF8ToUCS(const char* src, unsigned short* dst, int capacity)
{
    if (!dst || capacity <= 0)
        return 0;
    int n = 0;
    if (src)
        decodeUtf8(src, [&](unsigned short u) {
            // Units past the limit are still decoded but dropped, and n counts just those stored:
            // "hello" with capacity 4 stores three and returns 3.
            if (n < capacity - 1)
                dst[n++] = u;
        });
    dst[n] = 0;
    return n;
}

bool util_string16::operator==(const util_string16& other) const
{
    // Comparing lengths first keeps memcmp inside both texts; zero units within the text count
    // too, unlike in Compare.
    return GetLength() == other.GetLength()
        && std::memcmp(c_str(), other.c_str(), static_cast<size_t>(GetLength()) * sizeof(unsigned short))
        == 0;
}
