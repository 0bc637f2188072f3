/*
 * Feeds small scripts of timed touches, lifecycle events and screenshots to parseInputScript and
 * checks the events or the one error that comes back. A good script yields events sorted by frame,
 * each carrying the file line it came from; a bad one yields an exact message and an empty event
 * list. The cases move from plain syntax through unprintable bytes to rules that span lines, such
 * as a touch needing to be down before it moves. The tests share no state, and most walk a table
 * of text and expected result.
 */
#include "runner/InputScript.h"

#include <gtest/gtest.h>

namespace {

using runner::InputEvent;
using runner::parseInputScript;
using Kind = InputEvent::Kind;

TEST(InputScript, ReadsEveryEventKind)
{
    // Besides the event kinds, the text covers spacing: indentation and a tab on the seventh
    // touch's line, a comment after arguments, a CRLF ending, blanks trailing a path that itself
    // contains a space, and a last line without a newline.
    const char* text = "# a tap, a drag with two fingers and the lifecycle\n"
                       "\n"
                       "0 down 100 200\n"
                       "1 move 110.5 -4   # fingers may leave the surface\n"
                       "2 up 120 210 0\n"
                       "  3\tdown 5 6 7\n"
                       "3 down 8 9 3\n"
                       "4 cancel 5 6 7\n"
                       "4 up 8 9 3\r\n"
                       "10 background\n"
                       "20 foreground\n"
                       "21 restart\n"
                       "21 context-lost\n"
                       "22 screenshot shots/after restart.png  \n"
                       "30 quit";
    auto s = parseInputScript(text);
    ASSERT_EQ(s.error, "");
    struct Expected {
        int frame;
        Kind kind;
        float x, y;
        int id;
        const char* path;
        int line;
    };
    // Omitted fields have fixed defaults: touch id 0 when a touch gives none, and zero coordinates
    // with an empty path for events that take no such arguments.
    const Expected expected[] = {
        { 0, Kind::TouchDown, 100, 200, 0, "", 3 },
        { 1, Kind::TouchMove, 110.5f, -4, 0, "", 4 },
        { 2, Kind::TouchUp, 120, 210, 0, "", 5 },
        { 3, Kind::TouchDown, 5, 6, 7, "", 6 },
        { 3, Kind::TouchDown, 8, 9, 3, "", 7 },
        { 4, Kind::TouchCancel, 5, 6, 7, "", 8 },
        { 4, Kind::TouchUp, 8, 9, 3, "", 9 },
        { 10, Kind::Background, 0, 0, 0, "", 10 },
        { 20, Kind::Foreground, 0, 0, 0, "", 11 },
        { 21, Kind::Restart, 0, 0, 0, "", 12 },
        { 21, Kind::ContextLost, 0, 0, 0, "", 13 },
        { 22, Kind::Screenshot, 0, 0, 0, "shots/after restart.png", 14 },
        { 30, Kind::Quit, 0, 0, 0, "", 15 },
    };
    // Must stop the test on a mismatch, since the loop below indexes s.events by the length of the
    // expected table.
    ASSERT_EQ(s.events.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = s.events[i];
        const auto& x = expected[i];
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(e.frame, x.frame);
        EXPECT_EQ(e.kind, x.kind);
        EXPECT_FLOAT_EQ(e.x, x.x);
        EXPECT_FLOAT_EQ(e.y, x.y);
        EXPECT_EQ(e.touchId, x.id);
        EXPECT_EQ(e.path, x.path);
        EXPECT_EQ(e.line, x.line);
    }
    EXPECT_EQ(runner::lastEventFrame(s), 30);
}

TEST(InputScript, OrdersByFrameKeepingFileOrderWithinAFrame)
{
    // The touch goes down at frame 2 and moves at 5, even though the file lists the move first.
    auto s = parseInputScript("5 move 1 1\n"
                              "2 down 0 0\n"
                              "5 up 2 2\n"
                              "1 restart\n");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.events.size(), 4u);
    // Frames 5, 2, 5, 1 become 1, 2, 5, 5. The tie at 5 must keep the move ahead of the up, or the
    // finger would move after lifting.
    EXPECT_EQ(s.events[0].kind, Kind::Restart);
    EXPECT_EQ(s.events[1].kind, Kind::TouchDown);
    EXPECT_EQ(s.events[2].kind, Kind::TouchMove);
    EXPECT_EQ(s.events[3].kind, Kind::TouchUp);
}

TEST(InputScript, EmptyAndCommentOnlyFilesHaveNoEvents)
{
    for (const char* text : { "", "\n\n", "# nothing\n   # still nothing" }) {
        auto s = parseInputScript(text);
        EXPECT_EQ(s.error, "") << text;
        EXPECT_TRUE(s.events.empty()) << text;
        // With no events the last frame is 0, not a negative marker.
        EXPECT_EQ(runner::lastEventFrame(s), 0);
    }
}

TEST(InputScript, RejectsBadLinesWithTheirNumber)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Checks go left to right: frame number, event name, argument count, then values. Names are
    // case-sensitive, nan and inf don't count as numeric, and a comment is dropped before
    // arguments are counted, so "screenshot # no path" has none.
    const Case cases[] = {
        { "down 1 2", "line 1: frame number expected, got 'down'" },
        { "-1 quit", "line 1: frame number expected, got '-1'" },
        { "1.5 quit", "line 1: frame number expected, got '1.5'" },
        { "# c\n7", "line 2: event expected after the frame number" },
        { "3 jump", "line 1: unknown event 'jump'" },
        { "3 DOWN 1 2", "line 1: unknown event 'DOWN'" },
        { "3 down 1", "line 1: down wants X Y and an optional touch id" },
        { "3 down 1 2 3 4", "line 1: down wants X Y and an optional touch id" },
        { "3 down a 2", "line 1: down wants numeric X Y, got 'a 2'" },
        { "3 down 1 nan", "line 1: down wants numeric X Y, got '1 nan'" },
        { "3 down 1 inf", "line 1: down wants numeric X Y, got '1 inf'" },
        { "3 down 1 2 -1", "line 1: touch id must be a whole number of 0 or more, got '-1'" },
        { "3 down 1 2 x", "line 1: touch id must be a whole number of 0 or more, got 'x'" },
        { "3 background now", "line 1: background takes no arguments" },
        { "3 quit 1", "line 1: quit takes no arguments" },
        { "3 context-lost now", "line 1: context-lost takes no arguments" },
        { "3 screenshot", "line 1: screenshot wants a file path" },
        { "3 screenshot # no path", "line 1: screenshot wants a file path" },
    };
    for (const auto& c : cases) {
        auto s = parseInputScript(c.text);
        EXPECT_EQ(s.error, c.error) << c.text;
        EXPECT_TRUE(s.events.empty()) << c.text;
    }
}

TEST(InputScript, NulBytesAndControlCharactersNeverReachAMessageRaw)
{
    using namespace std::string_literals;
    struct Case {
        // A std::string built from an s literal keeps its full length; a char pointer would end at
        // the first NUL and hide the rest from the parser.
        std::string text;
        std::string error;
    };
    // Columns count from 1: in "3 do" the o is column 4, so the NUL after it is 5. A NUL is
    // refused even inside a comment, while other control characters are quoted as printable \x
    // escapes.
    const Case cases[] = {
        // A NUL used to cut the message short at the quoted word.
        { "0 down 1 2\n3 do\0wn 1 2"s, "line 2: NUL byte at column 5 (not a text file?)" },
        { "3 quit # \0"s, "line 1: NUL byte at column 10 (not a text file?)" },
        { "3 screenshot a\0b.png"s, "line 1: NUL byte at column 15 (not a text file?)" },
        { "3 d\x1b[2Jown 1 2", "line 1: unknown event 'd\\x1b[2Jown'" },
        { "\x7f quit", "line 1: frame number expected, got '\\x7f'" },
    };
    for (const auto& c : cases) {
        auto s = parseInputScript(c.text);
        EXPECT_EQ(s.error, c.error);
        EXPECT_EQ(s.error.find('\0'), std::string::npos);
        EXPECT_TRUE(s.events.empty());
    }
}

TEST(InputScript, RejectsTouchesAndLifecycleNoScreenProduces)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // A script starts in the foreground with no touch down, and each event is checked against the
    // state left by those before it. In the third case the up at frame 2 releases touch 0, so the
    // cancel at frame 3 fails.
    const Case cases[] = {
        { "1 move 1 1", "line 1: touch 0 is not down" },
        { "1 up 1 1 4", "line 1: touch 4 is not down" },
        { "1 down 0 0\n2 up 0 0\n3 cancel 0 0", "line 3: touch 0 is not down" },
        { "1 down 0 0 2\n2 down 5 5 2", "line 2: touch 2 goes down while it is already down" },
        // Sorted replay order decides, so an up listed before its down in the file is fine
        // only when its frame comes later.
        { "4 up 0 0\n4 down 0 0", "line 1: touch 0 is not down" },
        { "1 foreground", "line 1: foreground while not in the background" },
        { "1 background\n2 background", "line 2: background while already in the background" },
        { "1 background\n2 foreground\n3 foreground", "line 3: foreground while not in the background" },
    };
    for (const auto& c : cases) {
        auto s = parseInputScript(c.text);
        EXPECT_EQ(s.error, c.error) << c.text;
        EXPECT_TRUE(s.events.empty()) << c.text;
    }
    // Sorting puts the down at frame 4 before the up at 9, so the check has to run on the sorted
    // events; in file order this script would be refused.
    EXPECT_EQ(parseInputScript("9 up 0 0\n4 down 0 0").error, "");
}

} // namespace
