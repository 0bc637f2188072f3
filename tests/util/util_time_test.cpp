/*
 * Checks how a point in time, counted in whole seconds since 1970, turns into local calendar
 * fields, month and weekday names and date text, and back. The fields depend on the process-wide
 * TZ setting, so each test runs in a fixture that sets UTC+8 first and restores the old value
 * afterwards. expectFields reads in whatever zone is set when it is called. The text tests build
 * the times they compare with from numbers, a step the first test checks.
 */
#include "util/util_string8.h"
#include "util/util_time.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace {

// Runs each test in a fixed zone (no zone files needed) and puts the old one back.
class ZoneFixture : public ::testing::Test {
protected:
    // In this notation the sign counts west of UTC, so -8 means eight hours ahead. Without tzset
    // the C library might go on using the zone it read before.
    void useZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        // A TZ that was unset and one that was empty are different settings, so the flag is kept
        // beside the text. The copy must be taken before setenv, which may invalidate the pointer
        // from getenv.
        m_hadZone = old != nullptr;
        if (old)
            m_oldZone = old;
        useZone("CST-8"); // UTC+8 all year
    }
    void TearDown() override
    {
        if (m_hadZone)
            setenv("TZ", m_oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadZone = false;
    std::string m_oldZone;
};

struct Fields {
    int year, month, day, hour, minute, second;
};

void expectFields(const util_time& t, Fields f)
{
    EXPECT_EQ(t.GetYear(), f.year);
    EXPECT_EQ(t.GetMonth(), f.month);
    EXPECT_EQ(t.GetDay(), f.day);
    EXPECT_EQ(t.GetHour(), f.hour);
    EXPECT_EQ(t.GetMinute(), f.minute);
    EXPECT_EQ(t.GetSecond(), f.second);
}

using util_time_fields = ZoneFixture;

TEST_F(util_time_fields, SetTimeAndGettersUseLocalTime)
{
    util_time t;
    // 2014-01-05 09:03:07 at UTC+8 is 01:03:07 UTC.
    EXPECT_EQ(t.SetTime(2014, 1, 5, 9, 3, 7), 1388883787);
    expectFields(t, { 2014, 1, 5, 9, 3, 7 });
    EXPECT_EQ(t.GetDayOfWeek(), 1); // Sunday
    // Only the zone changes, not t: the same instant now reads eight hours earlier, so the getters
    // convert on each call.
    useZone("UTC0");
    expectFields(t, { 2014, 1, 5, 1, 3, 7 });

    // Past 2038 the instant still holds.
    t.SetTime(2040, 6, 1, 12, 0, 0);
    EXPECT_EQ(t.GetYear(), 2040);
    EXPECT_EQ(t.GetWhen(), 2222164800); // 2040-06-01 12:00:00 UTC
}

TEST_F(util_time_fields, SettersReplaceOneFieldAndRollOver)
{
    // Each setter starts from 31 January 2014 10:20:30. Month 2 keeps day 31, and as February 2014
    // has 28 days, the date rolls on to 3 March; second -1 borrows a minute and gives 10:19:59.
    struct Case {
        const char* name;
        int64_t (util_time::*set)(int);
        int value;
        Fields expected;
    } cases[] = {
        { "year", &util_time::SetYear, 2020, { 2020, 1, 31, 10, 20, 30 } },
        { "month", &util_time::SetMonth, 13, { 2015, 1, 31, 10, 20, 30 } },
        { "month into a short month", &util_time::SetMonth, 2, { 2014, 3, 3, 10, 20, 30 } },
        { "day", &util_time::SetDay, 32, { 2014, 2, 1, 10, 20, 30 } },
        { "hour", &util_time::SetHour, 24, { 2014, 2, 1, 0, 20, 30 } },
        { "minute", &util_time::SetMinute, 5, { 2014, 1, 31, 10, 5, 30 } },
        { "second", &util_time::SetSecond, -1, { 2014, 1, 31, 10, 19, 59 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        util_time t;
        t.SetTime(2014, 1, 31, 10, 20, 30);
        int64_t when = (t.*c.set)(c.value);
        EXPECT_EQ(when, t.GetWhen());
        expectFields(t, c.expected);
    }
    util_time t;
    int64_t before = t.SetTime(2014, 1, 31, 10, 20, 30);
    // 31 January 2014 is a Friday, so a call that set another weekday would shift the date; here
    // the same instant comes back.
    EXPECT_EQ(t.SetDayOfWeek(3), before);
}

TEST_F(util_time_fields, NameTables)
{
    EXPECT_STREQ(util_time::Month(1), "Jan");
    EXPECT_STREQ(util_time::Month(12), "Dec");
    EXPECT_EQ(util_time::Month(0), nullptr);
    EXPECT_EQ(util_time::Month(13), nullptr);
    EXPECT_STREQ(util_time::WeekDay(0), "Mon");
    EXPECT_STREQ(util_time::WeekDay(6), "Sun");
    EXPECT_EQ(util_time::WeekDay(7), nullptr);
    EXPECT_EQ(util_time::WeekDay(-1), nullptr);
    // Each name goes through both lookups, and a miss is 0 for months but -1 for weekdays, since 0
    // is Monday there. Only the exact spelling matches.
    const struct {
        const char* name;
        int month, weekDay;
    } names[] = { { "Mar", 3, -1 }, { "mar", 0, -1 }, { "Wed", 0, 2 }, { "Sun", 0, 6 }, { "SUN", 0, -1 },
        { "", 0, -1 }, { "Marc", 0, -1 } };
    for (const auto& n : names) {
        util_string8 s(n.name);
        EXPECT_EQ(util_time::Month(s), n.month) << n.name;
        EXPECT_EQ(util_time::WeekDay(s), n.weekDay) << n.name;
    }
}

TEST_F(util_time_fields, DateTextIsWritten)
{
    // The hour is written as set in the local zone and read back the same way. The day is padded
    // to two digits, which the parser needs.
    const struct {
        Fields f;
        const char* text;
    } cases[] = {
        { { 2014, 1, 5, 9, 3, 7 }, "Sun,05 Jan 2014 09:03:07 GMT" },
        { { 1999, 12, 31, 23, 59, 59 }, "Fri,31 Dec 1999 23:59:59 GMT" },
        { { 2024, 2, 29, 0, 0, 0 }, "Thu,29 Feb 2024 00:00:00 GMT" },
        { { 2014, 1, 6, 12, 30, 0 }, "Mon,06 Jan 2014 12:30:00 GMT" },
    };
    for (const auto& c : cases) {
        util_time t;
        t.SetTime(c.f.year, c.f.month, c.f.day, c.f.hour, c.f.minute, c.f.second);
        util_string8 text;
        t.GetTime(text);
        EXPECT_STREQ(text.c_str(), c.text);
        // And it reads back to the same instant.
        util_time back;
        EXPECT_TRUE(back.SetTime(text)) << c.text;
        EXPECT_EQ(back.GetWhen(), t.GetWhen()) << c.text;
    }
}

TEST_F(util_time_fields, DateTextIsParsed)
{
    // Accepted texts need a day, a month name and a year, though the year may come first; time
    // parts left out become 0.
    const struct {
        const char* text;
        bool ok;
        Fields f;
    } cases[] = {
        { "Sun,05 Jan 2014 09:03:07 GMT", true, { 2014, 1, 5, 9, 3, 7 } },
        { "05-Jan-2014 09:03:07", true, { 2014, 1, 5, 9, 3, 7 } },
        { "Sun, 05 Jan 2014 09:03:07 GMT", true, { 2014, 1, 5, 9, 3, 7 } }, // the standard HTTP form
        { "Tue, 15 Nov 1994 08:12:31 GMT", true, { 1994, 11, 15, 8, 12, 31 } },
        { "Tue,  15  Nov  1994  08:12:31  GMT", true, { 1994, 11, 15, 8, 12, 31 } }, // blanks run together
        { "  05 Jan 2014", true, { 2014, 1, 5, 0, 0, 0 } }, // leading blanks
        { "Sun, 5 Jan 2014 09:03:07 GMT", false, {} }, // a one-digit day is too short
        { "Sun,05 jan 2014 09:03:07 GMT", false, {} }, // month names are case-sensitive
        { "05 Jan 1899", false, {} },
        { "Jan 2014", false, {} },
        { "05 2014", false, {} },
        { "", false, {} },
        { "05 Jan 2014", true, { 2014, 1, 5, 0, 0, 0 } },
        { "05 Jan 2014 10:30", true, { 2014, 1, 5, 10, 30, 0 } },
        { "2014 Dec 25", true, { 2014, 12, 25, 0, 0, 0 } },
        // A second number that fits a day is taken as the hour.
        { "05 Jan 2014 17", true, { 2014, 1, 5, 17, 0, 0 } },
    };
    for (const auto& c : cases) {
        util_time t;
        t.SetTime(2000, 1, 1, 0, 0, 0);
        int64_t before = t.GetWhen();
        util_string8 text(c.text);
        EXPECT_EQ(t.SetTime(text), c.ok) << c.text;
        if (c.ok) {
            SCOPED_TRACE(c.text);
            expectFields(t, c.f);
        } else {
            EXPECT_EQ(t.GetWhen(), before) << c.text;
        }
    }
}

TEST_F(util_time_fields, FileTimeAndClock)
{
    util_time t;
    _XFILETIME ft;
    // Milliseconds since 1970, too many for 32 bits: the high half is 323, so both halves must be
    // joined. The last 123 ms are dropped.
    uint64_t ms = 1388883787123ull;
    ft.dwLowDateTime = static_cast<uint32_t>(ms);
    ft.dwHighDateTime = static_cast<uint32_t>(ms >> 32);
    t.SetTime(ft);
    EXPECT_EQ(t.GetWhen(), 1388883787);

    int64_t now = t.SetCurrentTime();
    int64_t wall = static_cast<int64_t>(time(nullptr));
    EXPECT_LE(now, wall);
    EXPECT_GE(now, wall - 5);
    int tick = util_time::GetTickCount();
    EXPECT_GE(tick, 0);
    EXPECT_LT(tick, 1000000000);
}

} // namespace
