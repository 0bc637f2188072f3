// The URL module as scripts see it.
#include "host/ScriptEngineState.h"

namespace {

using UrlModule = hosttest::ScriptEngineState;

TEST_F(UrlModule, ReturnsTheTextAndTheArgumentBack)
{
    EXPECT_EQ(run("return urlEncoding('a b&c')"), "a+b%26c|a b&c");
    EXPECT_EQ(run("return urlDecoding('a+b%26c')"), "a b&c|a+b%26c");
    EXPECT_EQ(run("return urlEncoding('\\228')"), "%E4|\xE4");
    EXPECT_EQ(run("local encoded = urlEncoding('x = 1 & y') return urlDecoding(encoded)"),
        "x = 1 & y|x+%3D+1+%26+y");
    // Both results passed on make a surplus argument.
    EXPECT_EQ(run("return urlDecoding(urlEncoding('x'))"),
        "error: error in function 'urlDecoding'.\n     argument #2 is 'string'; '[no object]' expected.\n");
}

TEST_F(UrlModule, NumbersAreTakenAsTheirText)
{
    EXPECT_EQ(run("return urlEncoding(1.5)"), "1%2E5|1.5");
}

TEST_F(UrlModule, WrongArgumentsRaiseTheBindingError)
{
    EXPECT_EQ(run("return urlEncoding({})"),
        "error: error in function 'urlEncoding'.\n     argument #1 is 'table'; 'string' expected.\n");
    EXPECT_EQ(run("return urlDecoding()"),
        "error: error in function 'urlDecoding'.\n     argument #1 is '[no object]'; 'string' expected.\n");
    EXPECT_EQ(run("return urlDecoding('a', 'b')"),
        "error: error in function 'urlDecoding'.\n     argument #2 is 'string'; '[no object]' expected.\n");
}

} // namespace
