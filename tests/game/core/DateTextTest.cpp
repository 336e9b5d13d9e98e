/*
 * Checks conversion between date text, broken-down local times and seconds since the Unix epoch.
 * The plain tests cover fixed-width text, day-first text and ordering, which need no time zone.
 * The fixture tests pin the process to one zone first, because their expected seconds and hours
 * depend on the offset in force. Rejected text is reported as an empty optional, so the tests look
 * at has_value() instead of a special date.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "game/core/DateText.h"

namespace {

// Runs the test in a fixed zone with summer time, restoring the old one after.
class DateTextInZone : public ::testing::Test {
  protected:
    void SetUp() override {
        // The value is copied into a string because the pointer from getenv may stop being valid
        // once setenv replaces the variable. The flag keeps an unset TZ distinct from an empty
        // one, so that TearDown can unset it again.
        if (const char* tz = std::getenv("TZ")) old_ = tz, hadOld_ = true;
        setenv("TZ", "Europe/Rome", 1);
        // The C library reads TZ into its own state here; local time conversions are not
        // guaranteed to notice the new value otherwise.
        tzset();
    }
    void TearDown() override {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::string old_;
    bool hadOld_ = false;
};

} // namespace

TEST(DateText, NullDateText) {
    EXPECT_EQ(NullDateText(), "2001-01-01 01:11:11");
    // The null date is an ordinary valid date, so parsing its text succeeds and gives
    // kNullDateTime, not an empty result.
    EXPECT_EQ(ParseDateTime(NullDateText()), kNullDateTime);
}

TEST(DateText, FormatParseRoundTrip) {
    const LocalDateTime cases[] = {
        {2024, 2, 29, 23, 59, 59}, {1999, 12, 31, 0, 0, 0}, {2001, 1, 1, 1, 11, 11}};
    for (const auto& t : cases) {
        SCOPED_TRACE(FormatDateTime(t));
        EXPECT_EQ(ParseDateTime(FormatDateTime(t)), t);
    }
    EXPECT_EQ(FormatDateTime({2024, 3, 5, 7, 8, 9}), "2024-03-05 07:08:09");
}

TEST(DateText, ParseRejectsGarbage) {
    const char* cases[] = {
        "",
        "01/01/2001 1:11:11",
        "2001-01-01",
        "2001-01-01 01:11",
        "2001-01-01 01:11:11 ",
        " 2001-01-01 01:11:11",
        "2001-01-01T01:11:11",
        "2001-13-01 01:11:11",
        "2001-00-10 01:11:11",
        "2023-02-29 01:11:11", // not a leap year
        "1900-02-29 00:00:00", // century rule
        "2001-04-31 00:00:00",
        "2001-01-01 24:00:00",
        "2001-01-01 23:60:00",
        "2001-01-01 23:59:60",
        "2001-01-0a 01:11:11",
        "2001-+1-01 01:11:11",
        "abcd-ef-gh ij:kl:mn",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseDateTime(text).has_value());
    }
    // Counterpart of the 1900 case: 2000 divides by 400, so it keeps its 29 February.
    EXPECT_TRUE(ParseDateTime("2000-02-29 00:00:00").has_value());
}

TEST(DateText, OrderFollowsTime) {
    EXPECT_LT((LocalDateTime{2001, 1, 1, 1, 11, 11}), (LocalDateTime{2001, 1, 1, 1, 11, 12}));
    EXPECT_LT((LocalDateTime{2000, 12, 31, 23, 59, 59}), kNullDateTime);
    EXPECT_GT((LocalDateTime{2001, 2, 1, 0, 0, 0}), (LocalDateTime{2001, 1, 31, 23, 59, 59}));
}

TEST_F(DateTextInZone, SecondsRoundTripAndArithmetic) {
    const LocalDateTime t{2024, 7, 14, 12, 30, 5}; // summer time
    EXPECT_EQ(FromSeconds(ToSeconds(t)), t);
    EXPECT_EQ(FromSeconds(ToSeconds(kNullDateTime)), kNullDateTime);
    // 1 January 2001 01:11:11 in Rome (UTC+1) is 00:11:11 UTC.
    EXPECT_EQ(ToSeconds(kNullDateTime), 978307871);
    // 15 * 60 is 900 seconds: ten minutes reach midnight and the other five carry into the new
    // year.
    EXPECT_EQ(AddSeconds({2023, 12, 31, 23, 50, 0}, 15 * 60), (LocalDateTime{2024, 1, 1, 0, 5, 0}));
    EXPECT_EQ(AddSeconds({2001, 1, 1, 0, 0, 0}, -1), (LocalDateTime{2000, 12, 31, 23, 59, 59}));
    // Across the spring change (31 March 2024, 02:00 -> 03:00): one real hour later.
    EXPECT_EQ(AddSeconds({2024, 3, 31, 1, 30, 0}, 3600), (LocalDateTime{2024, 3, 31, 3, 30, 0}));
}

TEST(DateText, DayFirstForm) {
    EXPECT_EQ(ParseDayFirstDateTime("01/01/2001 1:11:11"), kNullDateTime);
    // Day comes first and may have one digit, so 6/11 becomes month 11, day 6 in the year-first
    // struct.
    EXPECT_EQ(ParseDayFirstDateTime("6/11/1994 08:49:37"), (LocalDateTime{1994, 11, 6, 8, 49, 37}));
    const char* bad[] = {
        "6/-1/1994 08:49:37",     "31/4/2001 1:00:00",    "6/11/94 08:49:37",    "6/11/1994 08:49",
        "6/11/1994 08:49:37 GMT", "006/11/1994 08:49:37", "6/11/1994  08:49:37", ""};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseDayFirstDateTime(text).has_value());
    }
}

TEST_F(DateTextInZone, UtcToLocalUsesTheZone) {
    // Rome is one hour east of UTC in winter, two in summer.
    EXPECT_EQ(UtcToLocal({1994, 11, 6, 8, 49, 37}), (LocalDateTime{1994, 11, 6, 9, 49, 37}));
    // Two hours added to 23:30 pass midnight, so the day has to move as well as the hour.
    EXPECT_EQ(UtcToLocal({2024, 7, 1, 23, 30, 0}), (LocalDateTime{2024, 7, 2, 1, 30, 0}));
}
