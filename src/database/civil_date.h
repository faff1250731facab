#pragma once

// Calendar dates to and from days since the epoch.

#include <cstdint>
#include <optional>

namespace wexo {

// A proleptic Gregorian date; year 0 is 1 BC. std::chrono::year stops at 32767, PostgreSQL goes
// beyond.
struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The date of a day count from 1970-01-01.
CivilDate civil_from_days(std::int64_t days);

// Far beyond PostgreSQL's years, and near enough that a day count cannot overflow.
inline constexpr std::int64_t kMaxCivilYear = 1'000'000'000'000;

// The day count of a date, or none for a month or day that does not exist or a year beyond
// kMaxCivilYear either way.
std::optional<std::int64_t> days_from_civil(const CivilDate& date);

}  // namespace wexo
