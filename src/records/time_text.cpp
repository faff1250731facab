#include "records/time_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace wexo {
namespace {

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The proleptic Gregorian date of a day count from 1970-01-01, for any 64-bit count
// (std::chrono::year stops at 32767, PostgreSQL goes beyond).
CivilDate civil_from_days(std::int64_t days) {
    days += 719468;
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
    const std::int64_t year =
        static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

std::string year_text(std::int64_t year) {
    char buffer[32];
    if (year >= 0 && year <= 9999) {
        std::snprintf(buffer, sizeof buffer, "%04lld", static_cast<long long>(year));
    } else {
        std::snprintf(buffer, sizeof buffer, "%c%04llu", year < 0 ? '-' : '+',
                      static_cast<unsigned long long>(std::llabs(year)));
    }
    return buffer;
}

std::string fraction_text(std::int64_t nanoseconds) {
    char buffer[32];
    if (nanoseconds == 0) return {};
    if (nanoseconds % 1'000'000 == 0) {
        std::snprintf(buffer, sizeof buffer, ".%03lld",
                      static_cast<long long>(nanoseconds / 1'000'000));
    } else if (nanoseconds % 1'000 == 0) {
        std::snprintf(buffer, sizeof buffer, ".%06lld",
                      static_cast<long long>(nanoseconds / 1'000));
    } else {
        std::snprintf(buffer, sizeof buffer, ".%09lld", static_cast<long long>(nanoseconds));
    }
    return buffer;
}

}  // namespace

std::string time_text(std::chrono::sys_seconds seconds, std::chrono::nanoseconds subsecond) {
    using namespace std::chrono;
    seconds += floor<std::chrono::seconds>(subsecond);
    subsecond -= floor<std::chrono::seconds>(subsecond);
    const auto day = floor<days>(seconds);
    const CivilDate date = civil_from_days(day.time_since_epoch().count());
    const auto second_of_day = (seconds - day).count();
    char clock[64];
    std::snprintf(clock, sizeof clock, "-%02u-%02uT%02lld:%02lld:%02lld", date.month, date.day,
                  static_cast<long long>(second_of_day / 3600),
                  static_cast<long long>(second_of_day / 60 % 60),
                  static_cast<long long>(second_of_day % 60));
    return year_text(date.year) + clock + fraction_text(subsecond.count()) + "Z";
}

std::string time_text(Timestamp time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    return time_text(seconds, time - seconds);
}

}  // namespace wexo
