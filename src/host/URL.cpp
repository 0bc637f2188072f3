/*
 * Converts strings to and from form-style URL coding, one byte at a time and without regard to
 * character sets. A round trip gives the text back except that a tab, newline or other white space
 * returns as a blank.
 */
#include "host/URL.h"

#include <cctype>

namespace {

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string urlEncoding(std::string& s)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    for (char ch : s) {
        // The cast keeps bytes from 128 up non-negative, which the <cctype> calls require and the
        // index into kDigits relies on.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c)) {
            out += ch;
        } else if (std::isspace(c)) {
            out += '+';
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 0x0F];
        }
    }
    return out;
}

std::string urlDecoding(std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch == '+') {
            out += ' ';
            continue;
        }
        if (ch == '%' && i + 2 < s.size()) {
            const int high = hexValue(static_cast<unsigned char>(s[i + 1]));
            const int low = hexValue(static_cast<unsigned char>(s[i + 2]));
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // Together with the loop's ++i this passes all three characters: "%2B" yields 2 *
                // 16 + 11 = 43, a '+' that is not looked at again.
                i += 2;
                continue;
            }
        }
        out += ch;
    }
    return out;
}
