#pragma once

#include <cstdint>

class util_string8;

// The 64-bit time of a directory search record: milliseconds since 1970-01-01 UTC in two
// 32-bit words, low first.
struct _XFILETIME {
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
};

// One calendar instant, read and changed field by field in the device's local time zone.
// Used on the caller's thread; objects share nothing but the name tables.
class util_time {
public:
    static const char* const strMonth[12]; // "Jan" .. "Dec"
    static const char* const strWeekDay[7]; // "Mon" .. "Sun"

    util_time();
    virtual ~util_time() = default;

    int GetYear() const;
    int GetMonth() const; // 1..12
    int GetDay() const; // 1..31
    int GetHour() const; // 0..23
    int GetMinute() const; // 0..59
    int GetSecond() const; // 0..60
    int GetDayOfWeek() const; // 1 = Sunday .. 7 = Saturday

    // Each replaces one local field and normalises the rest as mktime does (so
    // SetMonth(13) rolls into the next year); they return the new instant.
    int64_t SetYear(int year);
    int64_t SetMonth(int month);
    int64_t SetDay(int day);
    int64_t SetHour(int hour);
    int64_t SetMinute(int minute);
    int64_t SetSecond(int second);
    // The week day follows from the date, so the instant does not change.
    int64_t SetDayOfWeek(int day);

    int64_t SetTime(int year, int month, int day, int hour, int minute, int second);
    int64_t SetCurrentTime();
    // Milliseconds since 1970 from a search record.
    void SetTime(const _XFILETIME& time);
    // Reads a date text such as "Sun,05 Jan 2014 09:03:07 GMT" or the HTTP form "Tue, 15
    // Nov 1994 08:12:31 GMT" (one-digit days are refused); false when it names no
    // day, month or year after 1899.
    bool SetTime(util_string8& text);
    // The text form "Sun,05 Jan 2014 09:03:07 GMT" of the local fields.
    void GetTime(util_string8& text) const;

    int64_t GetWhen() const { return m_when; }
    void SetWhen(int64_t when) { m_when = when; }

    // Milliseconds; wraps every 1 000 000 seconds.
    static int GetTickCount();
    static int GetTimeMSec();
    static void GetFrequency(long& frequency, unsigned& unit);

    static const char* Month(int month); // 1..12, else null
    static const char* WeekDay(int day); // table index 0..6, else null
    static int Month(util_string8& name); // 1..12, 0 when unknown
    static int WeekDay(util_string8& name); // 0..6, -1 when unknown

private:
    int64_t replaceField(int which, int value);

    // Seconds since 1970-01-01 00:00:00 UTC. 64 bits, so that dates after 2038 hold.
    int64_t m_when = 0;
};
