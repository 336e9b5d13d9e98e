#pragma once
// Local date-time values and their text form, as kept in the game record
// (GameData.lastShopRefreshDate). The text is "YYYY-MM-DD HH:MM:SS": fixed
// width, sortable, and it writes and reads back the same instant to the second.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// A wall-clock time in the device's local time zone, to the second.
struct LocalDateTime {
    int year = 2001;
    int month = 1; ///< 1..12
    int day = 1;   ///< 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const LocalDateTime&) const = default;
};

/// The null date, 1 January 2001 01:11:11, which stands for "no time at all".
inline constexpr LocalDateTime kNullDateTime{2001, 1, 1, 1, 11, 11};

/// "YYYY-MM-DD HH:MM:SS" (years outside 0..9999 are written as they come).
std::string FormatDateTime(const LocalDateTime& t);
/// Reads exactly the form FormatDateTime writes; anything else (other
/// separators, missing digits, trailing text, 31 February, 24:00:00) gives nullopt.
std::optional<LocalDateTime> ParseDateTime(std::string_view text);
/// Reads the day-first form the network clock composes from a "date" header,
/// "d/m/yyyy h:mm:ss" (day, month, hour, minute and second of one or two
/// digits, a four-digit year), e.g. "01/01/2001 1:11:11" or "6/11/1994 08:49:37".
/// Impossible dates (a month of -1, 31/4) give nullopt.
std::optional<LocalDateTime> ParseDayFirstDateTime(std::string_view text);
/// The text of kNullDateTime.
std::string NullDateText();

/// Seconds since the epoch of a local time, through mktime with tm_isdst = -1
/// (the C library picks summer or winter time). Fields out of range are
/// normalised, so ToSeconds({..., second = 60}) is the next minute.
std::int64_t ToSeconds(const LocalDateTime& t);
/// The local time of an instant given in seconds since the epoch.
LocalDateTime FromSeconds(std::int64_t seconds);
/// The local time of a UTC wall-clock time (the C library's zone rules, TZ).
LocalDateTime UtcToLocal(const LocalDateTime& utc);
/// The fields read as a UTC time (no summer time anywhere), and back: for
/// wall-clock arithmetic that must not jump at a summer-time change.
std::int64_t ToWallSeconds(const LocalDateTime& t);
LocalDateTime FromWallSeconds(std::int64_t seconds);
/// t moved by a number of seconds (negative goes back), through the epoch.
LocalDateTime AddSeconds(const LocalDateTime& t, std::int64_t seconds);
