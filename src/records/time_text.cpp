#include "records/time_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "database/civil_date.h"

namespace wexo {
namespace {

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
