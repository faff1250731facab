#include "records/time_text.h"

#include <charconv>
#include <cstdint>

#include "database/civil_date.h"

namespace wexo {
namespace {

// `value` in exactly `width` decimal digits from `at`; gives the end. Digits are written
// directly, without the C library's formatting, since a list of records writes thousands.
char* fixed_digits(char* at, std::uint64_t value, int width) {
    for (int place = width - 1; place >= 0; --place) {
        at[place] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return at + width;
}

// Years 0 to 9999 in four digits; any other with its sign and at least four digits.
char* year_digits(char* at, std::int64_t year) {
    if (year < 0 || year > 9999) *at++ = year < 0 ? '-' : '+';
    const std::uint64_t magnitude =
        year < 0 ? 0 - static_cast<std::uint64_t>(year) : static_cast<std::uint64_t>(year);
    if (magnitude <= 9999) return fixed_digits(at, magnitude, 4);
    return std::to_chars(at, at + 20, magnitude).ptr;
}

char* fraction_digits(char* at, std::int64_t nanoseconds) {
    if (nanoseconds == 0) return at;
    *at++ = '.';
    const auto count = static_cast<std::uint64_t>(nanoseconds);
    if (count % 1'000'000 == 0) return fixed_digits(at, count / 1'000'000, 3);
    if (count % 1'000 == 0) return fixed_digits(at, count / 1'000, 6);
    return fixed_digits(at, count, 9);
}

}  // namespace

std::string time_text(std::chrono::sys_seconds seconds, std::chrono::nanoseconds subsecond) {
    using namespace std::chrono;
    seconds += floor<std::chrono::seconds>(subsecond);
    subsecond -= floor<std::chrono::seconds>(subsecond);
    const auto day = floor<days>(seconds);
    const CivilDate date = civil_from_days(day.time_since_epoch().count());
    const auto second_of_day = static_cast<std::uint64_t>((seconds - day).count());
    // Sign, 19 year digits, "-MM-DDTHH:MM:SS", a fraction of 9 digits and "Z": 46 at most.
    char text[48];
    char* at = year_digits(text, date.year);
    *at++ = '-';
    at = fixed_digits(at, date.month, 2);
    *at++ = '-';
    at = fixed_digits(at, date.day, 2);
    *at++ = 'T';
    at = fixed_digits(at, second_of_day / 3600, 2);
    *at++ = ':';
    at = fixed_digits(at, second_of_day / 60 % 60, 2);
    *at++ = ':';
    at = fixed_digits(at, second_of_day % 60, 2);
    at = fraction_digits(at, subsecond.count());
    *at++ = 'Z';
    return std::string(text, at);
}

std::string time_text(Timestamp time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    return time_text(seconds, time - seconds);
}

}  // namespace wexo
