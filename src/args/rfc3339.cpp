/*
 * Parses with one cursor, `at`, that digits and expect move forward. The fields come in fixed
 * order, then an optional fraction, then Z or a numeric offset, and then the text must end. Ranges
 * are checked only after the whole text has matched: the date through year_month_day::ok and the
 * time fields by hand. The UTC instant is the local time minus the offset.
 */
#include "args/rfc3339.h"

#include <chrono>
#include <cstddef>

namespace wexo::args {
namespace {

// Consumes exactly `width` decimal digits.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t width) {
    // The width is checked against the text still left before any character is read, so a short
    // tail fails without reading past the end.
    if (text.size() - at < width) return std::nullopt;
    int value = 0;
    for (std::size_t end = at + width; at < end; ++at) {
        char c = text[at];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Consumes one character only when it is one of any_of. At the end of the text it fails.
bool expect(std::string_view text, std::size_t& at, std::string_view any_of) {
    if (at >= text.size() || any_of.find(text[at]) == std::string_view::npos) return false;
    ++at;
    return true;
}

}  // namespace

std::optional<Timestamp> parse_rfc3339(std::string_view text) {
    using namespace std::chrono;
    std::size_t at = 0;
    auto year = digits(text, at, 4);
    if (!year || !expect(text, at, "-")) return std::nullopt;
    auto month = digits(text, at, 2);
    if (!month || !expect(text, at, "-")) return std::nullopt;
    auto day = digits(text, at, 2);
    if (!day || !expect(text, at, "Tt")) return std::nullopt;
    auto hour = digits(text, at, 2);
    if (!hour || !expect(text, at, ":")) return std::nullopt;
    auto minute = digits(text, at, 2);
    if (!minute || !expect(text, at, ":")) return std::nullopt;
    auto second = digits(text, at, 2);
    if (!second) return std::nullopt;

    microseconds fraction{0};
    if (expect(text, at, ".")) {
        std::size_t first = at;
        // The first fraction digit is worth 100000 µs and each next digit a tenth as much. After
        // the sixth digit the scale is 0, so further digits are consumed but add nothing: ".5"
        // gives 500000 µs and ".1234567" gives 123456 µs.
        std::int64_t scale = 100000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += microseconds((text[at] - '0') * scale);
            scale /= 10;
            ++at;
        }
        // A dot with no digits after it is refused.
        if (at == first) return std::nullopt;
    }

    minutes offset{0};
    if (!expect(text, at, "Zz")) {
        // A time with no zone at all is refused.
        if (at >= text.size()) return std::nullopt;
        // The sign is read before expect moves past it.
        char sign = text[at];
        if (!expect(text, at, "+-")) return std::nullopt;
        auto offset_hours = digits(text, at, 2);
        if (!offset_hours || !expect(text, at, ":")) return std::nullopt;
        auto offset_minutes = digits(text, at, 2);
        // Offset hours above 23 or minutes above 59 are refused.
        if (!offset_minutes || *offset_hours > 23 || *offset_minutes > 59) return std::nullopt;
        offset = hours(*offset_hours) + minutes(*offset_minutes);
        if (sign == '-') offset = -offset;
    }
    // Any trailing character is refused.
    if (at != text.size()) return std::nullopt;

    year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                        std::chrono::day(unsigned(*day))};
    // year_month_day::ok refuses days that do not exist, such as 2025-02-30, and accepts
    // 2024-02-29.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    // Subtracting the offset gives UTC: 10:30:00+01:00 becomes 09:30:00 UTC, and with -05:00 the
    // five hours are added.
    return Timestamp(sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second) +
                     fraction - offset);
}

}  // namespace wexo::args
