#pragma once

#include <cstdint>
#include <optional>

namespace wexo {

// A proleptic Gregorian date with any 64-bit year; year 0 is 1 BC. std::chrono::year stops at
// 32767, PostgreSQL goes beyond.
struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The date of a day count from 1970-01-01.
CivilDate civil_from_days(std::int64_t days);
// The day count of a date, or none for a month or day that does not exist.
std::optional<std::int64_t> days_from_civil(const CivilDate& date);

}  // namespace wexo
