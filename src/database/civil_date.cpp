/*
 * Converts between day counts from 1970-01-01 and proleptic Gregorian dates through a calendar
 * whose years start in March and repeat every 400-year era. days_from_civil converts its result
 * back to refuse dates that do not exist.
 */
#include "database/civil_date.h"

namespace wexo {

// Days and eras of 400 years, counted from 0000-03-01, so that the leap day ends its year.
CivilDate civil_from_days(std::int64_t days) {
    days += 719468;
    // Division truncates toward zero, so a negative count first subtracts an era's length less one
    // to round down.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto day_of_era = static_cast<std::uint64_t>(days - era * 146097);
    const std::uint64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::uint64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::uint64_t shifted_month = (5 * day_of_year + 2) / 153;
    const auto day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const auto month =
        static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    // Day 0 gives era 4, day 306 of year 369 of that era and shifted month 10, hence 1970-01-01;
    // the year gains one because January and February close the shifted year.
    const std::int64_t year =
        static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

std::optional<std::int64_t> days_from_civil(const CivilDate& date) {
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return std::nullopt;
    if (date.year < -kMaxCivilYear || date.year > kMaxCivilYear) return std::nullopt;
    const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto year_of_era = static_cast<std::uint64_t>(year - era * 400);
    const std::uint64_t day_of_year =
        (153 * (date.month > 2 ? date.month - 3 : date.month + 9) + 2) / 5 + date.day - 1;
    const std::uint64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    const std::int64_t days = era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
    // A day past the month's end lands in the next month.
    const CivilDate back = civil_from_days(days);
    // 2023-02-30 counts as two days past February 28, comes back as 2023-03-02 and is refused.
    if (back.month != date.month || back.day != date.day) return std::nullopt;
    return days;
}

}  // namespace wexo
