/*
 * Checks time_text, which writes a point in time as UTC text ending in "Z". The fraction uses the
 * shortest of three, six or nine digits that shows every nonzero digit: 120 ms prints ".120", 1 µs
 * ".000001", and zero no fraction at all. Years outside 0000 to 9999 take an explicit sign. A
 * sub-second part below zero or above a second borrows from or carries into the seconds, possibly
 * crossing to another day.
 */
#include "records/time_text.h"

#include <gtest/gtest.h>

#include <chrono>

namespace wexo {
namespace {

using namespace std::chrono;

struct TimeCase {
    sys_days day;
    seconds time_of_day;
    nanoseconds subsecond;
    const char* text;
};

// Lets gtest name a failing parameter by its expected text instead of printing the struct's raw
// bytes.
void PrintTo(const TimeCase& c, std::ostream* out) {
    *out << c.text;
}

class TimeTextTest : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeTextTest, WritesUtcWithShortestFraction) {
    const TimeCase& c = GetParam();
    EXPECT_EQ(time_text(c.day + c.time_of_day, c.subsecond), c.text);
}

constexpr sys_days kMarchFirst = 2025y / March / 1;

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeTextTest,
    testing::Values(
        TimeCase{kMarchFirst, 9h + 5min, 0ns, "2025-03-01T09:05:00Z"},
        TimeCase{kMarchFirst, 9h + 5min, 120ms, "2025-03-01T09:05:00.120Z"},
        TimeCase{kMarchFirst, 9h + 5min, 123456us, "2025-03-01T09:05:00.123456Z"},
        TimeCase{kMarchFirst, 9h + 5min, 123456789ns, "2025-03-01T09:05:00.123456789Z"},
        TimeCase{kMarchFirst, 9h + 5min, 1us, "2025-03-01T09:05:00.000001Z"},
        TimeCase{1970y / January / 1, 0s, 0ns, "1970-01-01T00:00:00Z"},
        TimeCase{1969y / December / 31, 23h + 59min + 59s, 999ms, "1969-12-31T23:59:59.999Z"},
        TimeCase{2024y / February / 29, 23h + 59min + 59s, 0ns, "2024-02-29T23:59:59Z"},
        TimeCase{0y / January / 1, 0s, 0ns, "0000-01-01T00:00:00Z"},
        TimeCase{9999y / December / 31, 23h + 59min + 59s, 0ns, "9999-12-31T23:59:59Z"},
        TimeCase{10000y / January / 1, 0s, 0ns, "+10000-01-01T00:00:00Z"},
        TimeCase{-1y / June / 15, 12h, 0ns, "-0001-06-15T12:00:00Z"},
        TimeCase{-4712y / November / 24, 0s, 0ns, "-4712-11-24T00:00:00Z"},
        TimeCase{-10000y / January / 1, 0s, 0ns, "-10000-01-01T00:00:00Z"},
        TimeCase{kMarchFirst, 9h + 5min, 1ms, "2025-03-01T09:05:00.001Z"},
        TimeCase{kMarchFirst, 9h + 5min, 1ns, "2025-03-01T09:05:00.000000001Z"},
        TimeCase{kMarchFirst, 23h + 59min + 59s, 999999999ns, "2025-03-01T23:59:59.999999999Z"},
        // A sub-second part outside 0..1 s carries into the seconds.
        TimeCase{kMarchFirst, 0s, -1ns, "2025-02-28T23:59:59.999999999Z"},
        TimeCase{kMarchFirst, 0s, 2500ms, "2025-03-01T00:00:02.500Z"}));

TEST(TimeTextTest, ReadsMicrosecondTimestamps) {
    // The Timestamp overload prints at most six fraction digits: one microsecond before midnight
    // gives ".999999".
    const Timestamp time = sys_days{kMarchFirst} + 9h + 5min + 120ms;
    EXPECT_EQ(time_text(time), "2025-03-01T09:05:00.120Z");
    EXPECT_EQ(time_text(Timestamp{sys_days{kMarchFirst}} - 1us), "2025-02-28T23:59:59.999999Z");
}

// Beyond the years std::chrono::year can name; PostgreSQL stores up to 294276.
TEST(TimeTextTest, WritesYearsBeyondCalendarTypes) {
    // 35804722 days from the epoch: 35804722 / 365.2425 is about 98030 years, and 1970 + 98030 =
    // 100000.
    const sys_days first_of_year_100000{days{35804722}};
    EXPECT_EQ(time_text(Timestamp{first_of_year_100000}), "+100000-01-01T00:00:00Z");
}

}  // namespace
}  // namespace wexo
