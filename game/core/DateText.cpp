/*
 * Converts wall-clock date-times to text, to seconds and back. Both parsers build on the same
 * digit readers and end in one range check, so what they return is a possible calendar date. The
 * conversions to seconds go through the C library's tm in two ways: ToSeconds and FromSeconds
 * apply the device's time zone, while ToWallSeconds and FromWallSeconds take the fields as UTC.
 * UtcToLocal pairs one of each, and that is what shifts a time between zones.
 */
#include "game/core/DateText.h"

#include <cstdio>
#include <ctime>

namespace {

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1..12, because it indexes the table unchecked; Valid tests it before calling
// here.
int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Reads `width` decimal digits at text[pos]; no signs, no blanks.
bool ReadDigits(std::string_view text, std::size_t pos, std::size_t width, int& out) {
    if (pos + width > text.size()) return false;
    int value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // Written only on success, so a failed read leaves the caller's field as it was.
    out = value;
    return true;
}

// Reads one or two digits at text[pos] and moves pos past them.
bool ReadShort(std::string_view text, std::size_t& pos, int& out) {
    std::size_t width = 0;
    while (width < 2 && pos + width < text.size() && text[pos + width] >= '0' && text[pos + width] <= '9')
        ++width;
    // A third digit is left for the next Expect to refuse: "123/" reads 12, then fails on the 3.
    if (width == 0 || !ReadDigits(text, pos, width, out)) return false;
    pos += width;
    return true;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

bool Valid(const LocalDateTime& t) {
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) &&
           t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

} // namespace

std::string FormatDateTime(const LocalDateTime& t) {
    char buffer[64];
    // The widths are minimums filled with zeros, so year 33 becomes 0033 and texts sort in date
    // order.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buffer;
}

std::optional<LocalDateTime> ParseDateTime(std::string_view text) {
    // YYYY-MM-DD HH:MM:SS, 19 characters.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    LocalDateTime t;
    if (!ReadDigits(text, 0, 4, t.year) || !ReadDigits(text, 5, 2, t.month) ||
        !ReadDigits(text, 8, 2, t.day) || !ReadDigits(text, 11, 2, t.hour) ||
        !ReadDigits(text, 14, 2, t.minute) || !ReadDigits(text, 17, 2, t.second))
        return std::nullopt;
    if (!Valid(t)) return std::nullopt;
    return t;
}

std::optional<LocalDateTime> ParseDayFirstDateTime(std::string_view text) {
    LocalDateTime t;
    std::size_t pos = 0;
    if (!ReadShort(text, pos, t.day) || !Expect(text, pos, '/') || !ReadShort(text, pos, t.month) ||
        !Expect(text, pos, '/') || !ReadDigits(text, pos, 4, t.year))
        return std::nullopt;
    // ReadDigits does not move pos, unlike ReadShort, so the year is stepped over here.
    pos += 4;
    if (!Expect(text, pos, ' ') || !ReadShort(text, pos, t.hour) || !Expect(text, pos, ':') ||
        !ReadShort(text, pos, t.minute) || !Expect(text, pos, ':') || !ReadShort(text, pos, t.second) ||
        pos != text.size() || !Valid(t))
        return std::nullopt;
    return t;
}

std::string NullDateText() {
    return FormatDateTime(kNullDateTime);
}

namespace {
// tm counts years from 1900 and months from 0: January 2001 becomes 101 and 0.
std::tm ToTm(const LocalDateTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    return tm;
}

LocalDateTime FromTm(const std::tm& tm) {
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
} // namespace

std::int64_t ToSeconds(const LocalDateTime& t) {
    std::tm tm = ToTm(t);
    return static_cast<std::int64_t>(std::mktime(&tm));
}

LocalDateTime FromSeconds(std::int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm tm{};
#ifdef _WIN32
    // The Windows call takes the result first and the instant second, the reverse of localtime_r.
    localtime_s(&tm, &when);
#else
    localtime_r(&when, &tm);
#endif
    return FromTm(tm);
}

std::int64_t ToWallSeconds(const LocalDateTime& t) {
    std::tm tm = ToTm(t);
    tm.tm_isdst = 0;
#ifdef _WIN32
    return static_cast<std::int64_t>(_mkgmtime(&tm));
#else
    return static_cast<std::int64_t>(timegm(&tm));
#endif
}

LocalDateTime FromWallSeconds(std::int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &when);
#else
    gmtime_r(&when, &tm);
#endif
    return FromTm(tm);
}

// Reading the fields as UTC gives the true instant, which FromSeconds shows in the local zone: one
// hour ahead of UTC, 12:00 becomes 13:00.
LocalDateTime UtcToLocal(const LocalDateTime& utc) {
    return FromSeconds(ToWallSeconds(utc));
}

// Moves by elapsed time, not by clock reading: 86400 seconds across a one-hour spring change turn
// 12:00 into 13:00 the next day.
LocalDateTime AddSeconds(const LocalDateTime& t, std::int64_t seconds) {
    return FromSeconds(ToSeconds(t) + seconds);
}
