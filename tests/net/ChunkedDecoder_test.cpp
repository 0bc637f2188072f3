/*
 * Runs a table of chunked HTTP bodies through ChunkedDecoder, each with two fresh decoders: one
 * gets the text in a single call, the other a byte per call. Sizes, line ends and data may
 * therefore be split at any point between calls.
 */
#include "net/ChunkedDecoder.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    const char* name;
    std::string wire;
    std::string body; // decoded so far
    bool done;
    bool failed;
};

// Fed whole and one byte at a time, every framing gives the same bytes and verdict.
TEST(ChunkedDecoder, DecodesWholeOrByteByByte)
{
    // Bytes decoded before a fault stay in the output: in "2\r\nabc" the chunk gives ab, and c
    // then stands where the line end belongs.
    const DecodeCase cases[] = {
        { "two chunks", "5\r\nhello\r\n7\r\n, court\r\n0\r\n\r\n", "hello, court", true, false },
        { "upper-case hex, extension, trailer", "A;name=v\r\n0123456789\r\n0\r\nX-Sum: 1\r\n\r\n",
            "0123456789", true, false },
        { "bare line feeds", "3\nabc\r\n0\n\n", "abc", true, false },
        { "bytes after the end", "1\r\nz\r\n0\r\n\r\ngarbage", "z", true, false },
        { "not finished", "5\r\nhel", "hel", false, false },
        { "no size", "\r\nhello", "", false, true },
        { "not hex", "g\r\n", "", false, true },
        { "junk after the size", "5x\r\nhello\r\n", "", false, true },
        { "no CR LF after the data", "2\r\nabc\r\n", "ab", false, true },
        { "size past 62 bits", "10000000000000000\r\n", "", false, true },
        { "size line too long", "1" + std::string(ChunkedDecoder::kMaxLineBytes, ' ') + "\r\n", "", false,
            true },
        { "trailer line too long", "0\r\n" + std::string(ChunkedDecoder::kMaxLineBytes + 1, 'x'), "", false,
            true },
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkedDecoder whole;
        std::string out;
        // An unfinished body is no failure: feed returns true while done is still false.
        EXPECT_EQ(whole.feed(c.wire.data(), c.wire.size(), out), !c.failed);
        EXPECT_EQ(out, c.body);
        EXPECT_EQ(whole.done(), c.done);
        EXPECT_EQ(whole.failed(), c.failed);

        ChunkedDecoder bytewise;
        std::string slow;
        // Feeding goes on after a failure, so later bytes must neither add output nor clear the
        // verdict.
        for (char b : c.wire)
            bytewise.feed(&b, 1, slow);
        EXPECT_EQ(slow, c.body);
        EXPECT_EQ(bytewise.done(), c.done);
        EXPECT_EQ(bytewise.failed(), c.failed);
    }
}

} // namespace
