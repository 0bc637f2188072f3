// The URL module as scripts see it.
#include "host/ScriptEngineState.h"

#include <string>

namespace {

using UrlModule = hosttest::ScriptEngineState;

// Each function gives two results, the converted text and then its argument unchanged, which run
// joins with '|'.
TEST_F(UrlModule, ReturnsTheTextAndTheArgumentBack)
{
    EXPECT_EQ(run("return urlEncoding('a b&c')"), "a+b%26c|a b&c");
    EXPECT_EQ(run("return urlDecoding('a+b%26c')"), "a b&c|a+b%26c");
    // Lua reads \228 as a decimal escape, which is the byte E4 in hexadecimal.
    EXPECT_EQ(run("return urlEncoding('\\228')"), "%E4|\xE4");
    // Assigning to one local drops the second result, so only the encoded text reaches
    // urlDecoding.
    EXPECT_EQ(run("local encoded = urlEncoding('x = 1 & y') return urlDecoding(encoded)"),
        "x = 1 & y|x+%3D+1+%26+y");
    // Both results passed on make a surplus argument.
    EXPECT_EQ(run("return urlDecoding(urlEncoding('x'))"),
        "error: error in function 'urlDecoding'.\n     argument #2 is 'string'; '[no object]' expected.\n");
}

TEST_F(UrlModule, EmbeddedNulsPassBothWays)
{
    using namespace std::string_literals;
    struct Case {
        const char* script;
        std::string expected;
    };
    // The s suffix keeps the zero bytes in the expected strings. '#' applies to the first result
    // only, hence a plain "3", and the extra parentheses around urlEncoding(s) cut its two results
    // to one.
    const Case cases[] = {
        { "return urlDecoding('%00x')", "\0x|%00x"s },
        { "return urlEncoding('a\\0b')", "a%00b|a\0b"s },
        { "return urlDecoding('a\\0b%41')", "a\0bA|a\0b%41"s },
        { "return #urlDecoding('%00%00%00')", "3" },
        { "local s = 'x\\0\\255\\0 y\\0' return urlDecoding((urlEncoding(s))) == s", "true" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.script), c.expected) << c.script;
}

TEST_F(UrlModule, NumbersAreTakenAsTheirText)
{
    // Lua turns the number into "1.5" first; the point is then encoded as %2E.
    EXPECT_EQ(run("return urlEncoding(1.5)"), "1%2E5|1.5");
}

TEST_F(UrlModule, WrongArgumentsRaiseTheBindingError)
{
    EXPECT_EQ(run("return urlEncoding({})"),
        "error: error in function 'urlEncoding'.\n     argument #1 is 'table'; 'string' expected.\n");
    EXPECT_EQ(run("return urlDecoding()"),
        "error: error in function 'urlDecoding'.\n     argument #1 is '[no object]'; 'string' expected.\n");
    // A surplus argument is refused as strictly as a missing one, not ignored.
    EXPECT_EQ(run("return urlDecoding('a', 'b')"),
        "error: error in function 'urlDecoding'.\n     argument #2 is 'string'; '[no object]' expected.\n");
}

} // namespace
