#include "host/URL.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CodingCase {
    std::string input;
    std::string expected;
};

void PrintTo(const CodingCase& c, std::ostream* out)
{
    // Hexadecimal bytes: test names stay plain text whatever the case holds.
    static const char kDigits[] = "0123456789abcdef";
    *out << "bytes-";
    for (char ch : c.input) {
        const auto byte = static_cast<unsigned char>(ch);
        *out << kDigits[byte >> 4] << kDigits[byte & 15];
    }
}

class UrlEncodingTable : public testing::TestWithParam<CodingCase> { };
class UrlDecodingTable : public testing::TestWithParam<CodingCase> { };

TEST_P(UrlEncodingTable, Encodes)
{
    std::string argument = GetParam().input;
    EXPECT_EQ(urlEncoding(argument), GetParam().expected);
    EXPECT_EQ(argument, GetParam().input);
}

TEST_P(UrlDecodingTable, Decodes)
{
    std::string argument = GetParam().input;
    EXPECT_EQ(urlDecoding(argument), GetParam().expected);
    EXPECT_EQ(argument, GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlEncodingTable,
    testing::Values(CodingCase { "a b&c", "a+b%26c" }, CodingCase { "\xE4", "%E4" }, CodingCase { "", "" },
        CodingCase { "AZaz09", "AZaz09" }, CodingCase { " \t\n\r\v\f", "++++++" },
        CodingCase { "-_.~/", "%2D%5F%2E%7E%2F" }, CodingCase { std::string("a\0b", 3), "a%00b" },
        CodingCase { "\x0F\xFF", "%0F%FF" }));

INSTANTIATE_TEST_SUITE_P(Cases, UrlDecodingTable,
    testing::Values(CodingCase { "a+b%26c", "a b&c" }, CodingCase { "%E4", "\xE4" },
        CodingCase { "%e4", "\xE4" }, CodingCase { "", "" }, CodingCase { "%41%42", "AB" },
        CodingCase { "%00x", std::string("\0x", 2) }, CodingCase { "%%41", "%A" },
        // A '%' without two hexadecimal digits stays as it is, at the end of the text
        // too, where the digits would lie past its end.
        CodingCase { "100%", "100%" }, CodingCase { "%4", "%4" }, CodingCase { "%zz+", "%zz " },
        CodingCase { "%4g", "%4g" }));

TEST(UrlCoding, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    std::string encoded = urlEncoding(all);
    // White space cannot come back (it becomes '+', which decodes to a blank); the rest does.
    std::string expected = all;
    for (char& c : expected)
        if (c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            c = ' ';
    EXPECT_EQ(urlDecoding(encoded), expected);
}

} // namespace
