#pragma once

#include "util/util_vector.h"

// A string of 16-bit UCS-2 units, laid out like util_string8: the size counts the
// terminating zero unit. Lengths and indices are in units.
class util_string16 {
public:
    util_string16();
    util_string16(const unsigned short* text);
    util_string16(const util_string16& other) = default;
    util_string16(util_string16&& other) noexcept;
    ~util_string16() = default;

    void Init();
    util_string16& operator=(const util_string16& other);
    util_string16& operator=(util_string16&& other) noexcept;
    util_string16& operator=(const unsigned short* text);
    // Decodes UTF-8; a byte that starts no valid sequence becomes one unit of its own.
    util_string16& operator=(const char* text);
    util_string16& operator+=(const unsigned short* text);
    util_string16& operator+=(unsigned short unit);

    // n = -1 adopts src, which must come from new[]. Otherwise copies min(length, n)
    // units when n > 0, the whole text when n <= 0.
    void SetString(const unsigned short* src, int n = 0);

    void Right(util_string16& out, int n) const;
    void Mid(util_string16& out, int pos, int n = 0) const;
    int Find(unsigned short unit, int from = 0) const;
    int Find(const unsigned short* text, int from = 0) const;
    int Compare(const unsigned short* text, bool ignoreCase = false, int n = 0) const;
    static int Compare(const unsigned short* a, const unsigned short* b);

    bool IsNum() const;
    int ToInt(int base = 10, bool percent = false) const;
    double ToFloat() const;
    void MakeFirstUpper();
    void FromInt(int value, bool hex = false);

    // GB2312 family (2, 12, 14, 15, 16): src is GB2312, returns true. Otherwise src is
    // taken as UTF-8 and the result is false.
    bool ConvertFrom(const char* src, unsigned char encoding);
    // Encoding 13: a new[] UTF-8 copy the caller frees with delete[]; otherwise null.
    char* ConvertTo(unsigned char encoding) const;

    // Convert a zero-terminated text into dst, which has room for capacity units
    // including the terminator. Return the units written, without the terminator.
    static int GBToUCS(const char* src, unsigned short* dst, int capacity);
    static int UTF8ToUCS(const char* src, unsigned short* dst, int capacity);

    const unsigned short* c_str() const { return m_units.GetSize() ? m_units.GetData() : kEmpty; }
    int GetLength() const { return m_units.GetSize() ? static_cast<int>(m_units.GetSize() - 1) : 0; }
    bool IsEmpty() const { return GetLength() == 0; }
    unsigned short operator[](int i) const { return c_str()[i]; }
    bool operator==(const util_string16& other) const;

private:
    void assign(const unsigned short* units, unsigned long n);
    void append(const unsigned short* units, unsigned long n);

    static constexpr unsigned short kEmpty[1] = { 0 };
    util_vector<unsigned short> m_units;
};
