#pragma once

#include "util/util_vector.h"

// A byte string, in practice UTF-8 or GB2312 text. The vector's size counts the
// terminating zero byte, so the text length is size - 1 and the empty string has size 1.
// The content may hold zero bytes of its own (file contents); the texts operations
// (Find of a text, Compare) stop at the first one. Indices are byte indices; an out-of-range
// index gives the empty result rather than touching memory outside the text.
class util_string8 {
public:
    // Encoding identifiers taken by the conversions.
    static constexpr unsigned char kEncodingGB2312 = 2;
    static constexpr unsigned char kEncodingUTF8 = 13;
    // Room a FormatV caller provides: the longest number text is 23 bytes.
    static constexpr int kFormatBufferSize = 32;

    util_string8();
    util_string8(const char* text);
    util_string8(const char* text, int n);
    util_string8(const util_string8& other) = default;
    util_string8(util_string8&& other) noexcept;
    ~util_string8() = default;

    void Init();
    void Empty() { Init(); }

    util_string8& operator=(const char* text);
    util_string8& operator=(const util_string8& other);
    util_string8& operator=(util_string8&& other) noexcept;
    // UTF-8 encodes the zero-terminated UCS-2 text; null gives the empty string.
    util_string8& operator=(const unsigned short* text);

    // n = -1 adopts str, which must come from new[]: the string owns it from then on.
    // Otherwise copies min(strlen, n) bytes when n > 0, the whole text when n <= 0.
    void SetString(const char* str, int n = 0);

    util_string8& operator+=(char c)
    {
        unsigned long size = m_chars.GetSize();
        // Past the size every byte is zero, so the terminator is already in place.
        if (size != 0 && size < m_chars.GetCapacity()) {
            m_chars[size - 1] = c;
            m_chars.UseCapacity(size + 1);
        } else {
            appendSlow(&c, 1);
        }
        return *this;
    }
    util_string8& operator+=(const char* text);
    util_string8& operator+=(const util_string8& other);
    util_string8& operator+=(int value);
    // Appends n bytes of str (which may hold zero bytes), the whole text when n <= 0.
    void AddString(const char* str, int n = 0);
    void AddWChar(unsigned short unit)
    {
        if (unit < 0x80) {
            *this += static_cast<char>(unit);
            return;
        }
        char bytes[3];
        unsigned long n;
        if (unit < 0x800) {

            bytes[0] = static_cast<char>(0xC0 | (unit >> 6));
            bytes[1] = static_cast<char>(0x80 | (unit & 0x3F));
            n = 2;
        } else {
            bytes[0] = static_cast<char>(0xE0 | (unit >> 12));
            bytes[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (unit & 0x3F));
            n = 3;
        }
        appendBytes(bytes, n);
    }

    // len bytes from pos, clipped to the text.
    util_string8 substr(int pos, int len) const;
    void Right(util_string8& out, int n) const;
    void Mid(util_string8& out, int pos, int n = 0) const;
    void Delete(int pos, int n = 1);

    int Find(char c, int from = 0) const;
    int Find(const char* s, int from = 0) const;
    int Compare(const char* s, bool ignoreCase = false, int n = 0) const;
    int IndexOf(const char* const* list, int count, int notFound = -1, int firstCharOnly = 0) const;

    void TrimRight(char c = 0);
    void TrimLeft(char c = 0);
    void MakeFirstUpper();

    bool IsNum() const;
    int ToInt(int base = 10, bool percent = false) const;
    double ToFloat() const;
    void FromInt(unsigned long value, bool hex = false);
    void FromFloat(double value);
    void FromFloat(float value);

    // Write the texts of FromInt / FromFloat into buffer (kFormatBufferSize bytes).
    static void FormatV(char* buffer, int value, bool hex = false);
    static void FormatV(char* buffer, float value);
    static void FormatV(char* buffer, double value);
    // The ToInt parse over len bytes of text (its whole length when len <= 0).
    static int ToInt(const char* text, int len, int base = 10, bool percent = false);

    // GB2312 family (2, 12, 14, 15, 16): converts the first n bytes of src to UTF-8 and
    // returns true. Any other encoding copies as SetString(src, n) and returns false.
    bool ConvertFrom(const char* src, unsigned char encoding, int n = 0);
    // 12, 14, 15, 16: the string's own GB2312 text becomes UTF-8 in place.
    bool ConvertFrom(unsigned char encoding);
    // The string's own UTF-8 text becomes GB2312 in place.
    void ConvertToGB();

    static bool IsGBEncoding(unsigned char encoding)
    {
        return encoding == 2 || encoding == 12 || encoding == 14 || encoding == 15 || encoding == 16;
    }

    // Access. c_str() is never null; the buffer from GetBuffer() is writable up to
    // GetLength() bytes.
    const char* c_str() const { return m_chars.GetSize() ? m_chars.GetData() : ""; }
    char* GetBuffer() { return m_chars.GetSize() ? m_chars.GetData() : emptyBuffer(); }
    int GetLength() const { return m_chars.GetSize() ? static_cast<int>(m_chars.GetSize() - 1) : 0; }
    bool IsEmpty() const { return GetLength() == 0; }
    unsigned long GetCapacity() const { return m_chars.GetCapacity(); }
    // Makes the text n bytes long, keeping its first bytes and zero-filling new ones.
    bool SetLength(int n);
    char operator[](int i) const { return c_str()[i]; }
    char& operator[](int i) { return GetBuffer()[i]; }

    bool operator==(const util_string8& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const util_string8& other) const { return !(*this == other); }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator<(const util_string8& other) const;

private:
    void appendBytes(const char* bytes, unsigned long n)
    {
        unsigned long size = m_chars.GetSize();
        if (size != 0 && size + n <= m_chars.GetCapacity()) {
            char* p = m_chars.GetData() + size - 1;
            for (unsigned long i = 0; i < n; ++i)
                p[i] = bytes[i];
            m_chars.UseCapacity(size + n);
        } else {
            appendSlow(bytes, n);
        }
    }
    void appendSlow(const char* bytes, unsigned long n);
    void assign(const char* bytes, unsigned long n);
    static char* emptyBuffer();

    util_vector<char> m_chars;
};
