/*
 * Keeps an instant as seconds since 1970 and converts it to and from local calendar fields, name
 * texts and date strings. Getters break the stored seconds down afresh on each call, so no field
 * is cached. Field setters and the six-number SetTime fill a tm and go through fromLocal, whose
 * mktime call carries out-of-range values over. The text parser collects its fields first and
 * stores through that same SetTime only once day, month and year are present.
 */
#include "util/util_time.h"

#include "util/util_string8.h"
#include "util/util_stringArray.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/time.h>

const char* const util_time::strMonth[12]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
const char* const util_time::strWeekDay[7] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };

namespace {

// Selectors for replaceField, which takes a plain int because this enum is local to the file.
enum Field { kYear, kMonth, kDay, kHour, kMinute, kSecond, kWeekDay };

// localtime_r fills the caller's own struct, so no static buffer is shared between calls.
tm localFields(int64_t when)
{
    time_t t = static_cast<time_t>(when);
    tm fields {};
    localtime_r(&t, &fields);
    return fields;
}

// Takes the fields by value because mktime normalises the struct it is given.
int64_t fromLocal(tm fields)
{
    fields.tm_isdst = -1; // daylight saving is the system's call
    return static_cast<int64_t>(mktime(&fields));
}

} // namespace

util_time::util_time() = default;

int util_time::GetYear() const
{
    return localFields(m_when).tm_year + 1900;
}
int util_time::GetMonth() const
{
    return localFields(m_when).tm_mon + 1;
}
int util_time::GetDay() const
{
    return localFields(m_when).tm_mday;
}
int util_time::GetHour() const
{
    return localFields(m_when).tm_hour;
}
int util_time::GetMinute() const
{
    return localFields(m_when).tm_min;
}
int util_time::GetSecond() const
{
    return localFields(m_when).tm_sec;
}
// Counts from 1 = Sunday, unlike the name table, which starts at Monday: a Sunday is 1 here but
// index 6 for WeekDay.
int util_time::GetDayOfWeek() const
{
    return localFields(m_when).tm_wday + 1;
}

// Breaks the instant down, overwrites one field and rebuilds it, so carries reach the other
// fields. The order of setters matters: on 31 January 2014, SetMonth(2) asks for 31 February and
// lands on 3 March.
int64_t util_time::replaceField(int which, int value)
{
    tm fields = localFields(m_when);
    switch (which) {
    case kYear:
        fields.tm_year = value - 1900;
        break;
    case kMonth:
        fields.tm_mon = value - 1;
        break;
    case kDay:
        fields.tm_mday = value;
        break;
    case kHour:
        fields.tm_hour = value;
        break;
    case kMinute:
        fields.tm_min = value;
        break;
    case kSecond:
        fields.tm_sec = value;
        break;
    default:
        fields.tm_wday = value;
        break; // mktime ignores it
    }
    m_when = fromLocal(fields);
    return m_when;
}

int64_t util_time::SetYear(int year)
{
    return replaceField(kYear, year);
}
int64_t util_time::SetMonth(int month)
{
    return replaceField(kMonth, month);
}
int64_t util_time::SetDay(int day)
{
    return replaceField(kDay, day);
}
int64_t util_time::SetHour(int hour)
{
    return replaceField(kHour, hour);
}
int64_t util_time::SetMinute(int minute)
{
    return replaceField(kMinute, minute);
}
int64_t util_time::SetSecond(int second)
{
    return replaceField(kSecond, second);
}
int64_t util_time::SetDayOfWeek(int day)
{
    return replaceField(kWeekDay, day);
}

int64_t util_time::SetTime(int year, int month, int day, int hour, int minute, int second)
{
    tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    m_when = fromLocal(fields);
    return m_when;
}

int64_t util_time::SetCurrentTime()
{
    m_when = static_cast<int64_t>(time(nullptr));
    return m_when;
}

void util_time::SetTime(const _XFILETIME& time)
{
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // A high word of 1 with low 0 is 4294967296 ms, stored as 4294967 s.
    uint64_t ms = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    m_when = static_cast<int64_t>(ms / 1000);
}

int util_time::GetTickCount()
{
    timeval now;
    gettimeofday(&now, nullptr);
    // The modulo keeps the largest result at 999999999, which fits an int. A difference taken
    // across the wrap comes out negative.
    return static_cast<int>((now.tv_sec % 1000000) * 1000 + now.tv_usec / 1000);
}

int util_time::GetTimeMSec()
{
    return GetTickCount();
}

void util_time::GetFrequency(long&, unsigned&) { }

const char* util_time::Month(int month)
{
    return month >= 1 && month <= 12 ? strMonth[month - 1] : nullptr;
}

const char* util_time::WeekDay(int day)
{
    return day >= 0 && day <= 6 ? strWeekDay[day] : nullptr;
}

// Zero for an unknown name lets the text parser use the result directly as a found test.
int util_time::Month(util_string8& name)
{
    for (int i = 0; i < 12; ++i)
        if (name == strMonth[i])
            return i + 1;
    return 0;
}

int util_time::WeekDay(util_string8& name)
{
    for (int i = 0; i < 7; ++i)
        if (name == strWeekDay[i])
            return i;
    return -1;
}

void util_time::GetTime(util_string8& text) const
{
    tm f = localFields(m_when);
    char buffer[64];
    // Table index 0 is Monday; tm_wday 0 is Sunday.
    std::snprintf(buffer, sizeof buffer, "%s,%02d %s %d %02d:%02d:%02d GMT", strWeekDay[(f.tm_wday + 6) % 7],
        f.tm_mday, strMonth[f.tm_mon], f.tm_year + 1900, f.tm_hour, f.tm_min, f.tm_sec);
    text = buffer;
}

bool util_time::SetTime(util_string8& text)
{
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    bool dayRead = false, minuteRead = false;
    const char* s = text.c_str();
    int length = text.GetLength();

    // Sorts one token into the fields above by its shape: a time with colons, a month name, then a
    // number. Anything else, such as "Tue" or "GMT", is ignored.
    auto readToken = [&](const char* token, int n) {
        if (n < 2)
            return;
        // The token is not zero-terminated at its separator, so it is copied before the split and
        // strtol read it.
        util_string8 piece(token, n);
        util_stringArray<util_string8> parts;
        if (parts.SplitString(piece.c_str(), ':', true) >= 2) {
            hour = parts[0].ToInt();
            minute = parts[1].ToInt();
            if (parts.GetSize() >= 3)
                second = parts[2].ToInt();
            minuteRead = true;
            return;
        }
        int named = Month(piece);
        // A month name counts only before the time has been read.
        if (named && !minuteRead) {
            month = named;
            return;
        }
        if (!std::isdigit(static_cast<unsigned char>(token[0])))
            return;
        long v = std::strtol(piece.c_str(), nullptr, 10);
        // The first number in 1..31 is the day. Later ones up to 1899 set the hour and larger ones
        // the year, so "15 Nov 1994" gives day 15 and year 1994.
        if (v >= 1 && v <= 31 && !dayRead) {
            day = static_cast<int>(v);
            dayRead = true;
        } else if (v <= 1899) {
            hour = static_cast<int>(v);
        } else {
            // Capped so that the narrowing to int cannot overflow.
            year = static_cast<int>(v > 1000000 ? 1000000 : v);
        }
    };

    // The terminating zero ends the last token. The byte right after a separator starts
    // the next token and is never a separator itself, except for blanks, which are
    // skipped: the standard HTTP form has one after the comma ("Tue, 15 Nov 1994 ..."),
    // and a one-digit day behind it ("Sun, 5 Jan") stays too short.
    int start = 0;
    // Runs one step past the text to flush the last token. In "Sun,05 Jan", the comma at 3 hands
    // over "Sun" and moves start to 4, then the blank at 6 hands over "05".
    for (int i = 0; i <= length; ++i) {
        char c = i < length ? s[i] : 0;
        if (i == start && c == ' ') {
            start = i + 1;
            continue;
        }
        if (i > start && (c == ' ' || c == ',' || c == '-' || c == 0)) {
            readToken(s + start, i - start);
            start = i + 1;
        } else if (i == start && c == 0) {
            break;
        }
    }
    // On failure the stored instant is untouched. A missing time is accepted and means 00:00:00.
    if (month == 0 || year <= 1899 || day == 0)
        return false;
    SetTime(year, month, day, hour, minute, second);
    return true;
}
