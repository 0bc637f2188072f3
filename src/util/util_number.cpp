#include "util/util_number.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace util_number {

int formatInt(char* buffer, unsigned long value, bool hex)
{
    char digits[16];
    int n = 0;
    char* p = buffer;
    if (hex) {
        uint32_t u = static_cast<uint32_t>(value);
        *p++ = '0';
        *p++ = 'x';
        do {
            digits[n++] = "0123456789abcdef"[u & 0xF];
            u >>= 4;
        } while (u);
    } else {
        int32_t s = static_cast<int32_t>(static_cast<uint32_t>(value));
        // Work on the magnitude as unsigned so that INT32_MIN has one.
        uint32_t u = static_cast<uint32_t>(s);
        if (s < 0) {
            *p++ = '-';
            u = 0u - u;
        }
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
    }
    while (n)
        *p++ = digits[--n];
    *p = 0;
    return static_cast<int>(p - buffer);
}

namespace {

// 10^n by repeated squaring of 10.0; exact up to 10^22.
double powerOfTen(unsigned n)
{
    double base = 10.0;
    double result = 1.0;
    while (n) {
        if (n & 1)
            result *= base;
        base *= base;
        n >>= 1;
    }
    return result;
}

double roundHalfAway(double v)
{
    return v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
}

// m = x / 10^t. Negative powers multiply by 10^-t rather than dividing by a power of 0.1:
// 0.1 has no exact double, and its squares drift far enough that 1e-7 would come out as
// 9.99999999999999e-8. Near the bottom of the range 10^-t would overflow, so the value
// is scaled up first.
double scaled(double x, int t)
{
    if (t >= 0)
        return x / powerOfTen(static_cast<unsigned>(t));
    if (t < -300)
        return (x * 1e30) * powerOfTen(static_cast<unsigned>(-t - 30));
    return x * powerOfTen(static_cast<unsigned>(-t));
}

} // namespace

int formatDouble(char* buffer, double x)
{
    char* out = buffer;
    if (std::isnan(x)) {
        std::strcpy(out, "nan");
        return 3;
    }
    if (x < 0) {
        *out++ = '-';
        x = -x;
    }
    if (std::isinf(x)) {
        std::strcpy(out, "inf");
        return static_cast<int>(out - buffer) + 3;
    }

    int e = 0;
    std::frexp(x, &e);
    int t = static_cast<int>(roundHalfAway((e - 1) * 0.301029995663981));
    double m = scaled(x, t);
    if (static_cast<int>(m) == 0 && x != 0) {
        --t;
        m = scaled(x, t);
    } else if (x == 0) {
        // Zero has no digits to find; it takes the short layout.
        t = 0;
        m = 0;
    }

    auto nextDigit = [&m]() {
        int d = static_cast<int>(m);
        // Rounding in the division can leave m a hair outside [0, 10).
        if (d < 0)
            d = 0;
        if (d > 9)
            d = 9;
        m = (m - d) * 10.0;
        return static_cast<char>('0' + d);
    };

    // text holds the layout from the spare '0' on; the exponent is added at the end.
    char text[32];
    int len = 0;
    bool exponent = false;
    bool spare = true;
    if (t >= -5 && t <= -1) {
        text[len++] = '0';
        text[len++] = '.';
        for (int i = 0; i < -t - 1; ++i)
            text[len++] = '0';
        for (int i = 0; i < 15; ++i)
            text[len++] = nextDigit();
        spare = false; // the leading zero itself takes a carry
    } else if (t >= 0 && t <= 14) {
        text[len++] = '0';
        for (int i = 0; i < 15; ++i) {
            text[len++] = nextDigit();
            if (i == t)
                text[len++] = '.';
        }
    } else {
        text[len++] = '0';
        text[len++] = nextDigit();
        text[len++] = '.';
        for (int i = 0; i < 14; ++i)
            text[len++] = nextDigit();
        exponent = true;
    }

    if (nextDigit() >= '5') {
        for (int i = len - 1; i >= 0; --i) {
            if (text[i] == '.')
                continue;
            if (text[i] == '9') {
                text[i] = '0';
                continue;
            }
            ++text[i];
            break;
        }
        // An exponent form carried into its spare digit is 10.000...: keep one leading
        // digit and raise the exponent instead.
        if (exponent && text[0] == '1') {
            text[0] = '0';
            text[1] = '1';
            ++t;
        }
    }

    while (len > 0 && text[len - 1] == '0' && std::memchr(text, '.', static_cast<size_t>(len)))
        --len;
    if (len > 0 && text[len - 1] == '.')
        --len;

    int start = 0;
    if (spare || exponent) {
        if (len > 1 && text[0] == '0' && text[1] != '.')
            start = 1;
    }
    if (len - start <= 0) {
        *out++ = '0';
    } else {
        std::memcpy(out, text + start, static_cast<size_t>(len - start));
        out += len - start;
    }
    if (exponent) {
        *out++ = 'e';
        out += formatInt(out, static_cast<unsigned long>(static_cast<long>(t)), false);
    }
    *out = 0;
    return static_cast<int>(out - buffer);
}

} // namespace util_number
