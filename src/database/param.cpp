/*
 * Builds statement parameters: each factory turns a C++ value into PostgreSQL's text input form,
 * kept with its type so that Connection can send both through libpq. A value that cannot be sent
 * gets no text but an error, which makes the statement fail before it reaches the server. Each
 * optional overload turns an empty optional into a null of its own type.
 */
#include <algorithm>
#include <cstdio>

#include "database/civil_date.h"
#include "database/database.h"

namespace wexo {

namespace {

// libpq passes text parameters as C strings, so a NUL would silently cut the value short.
constexpr std::string_view kNulInText =
    "text parameter contains a NUL character, which PostgreSQL text cannot hold";

bool has_nul(std::string_view value) {
    return value.find('\0') != std::string_view::npos;
}

// Every element is quoted, so commas, braces, blanks and the word NULL stay plain text;
// inside quotes only the quote and the backslash need escaping.
std::string array_literal(const std::vector<std::string>& elements) {
    // Elements are written as quoted strings, so {"a", "b\"c"} becomes {"a","b\"c"} and an empty
    // vector becomes {}.
    std::string literal = "{";
    for (const auto& element : elements) {
        // The literal holds only "{" until the first element is written, so a size above 1 means a
        // comma is needed.
        if (literal.size() > 1) literal += ',';
        literal += '"';
        for (char c : element) {
            if (c == '"' || c == '\\') literal += '\\';
            literal += c;
        }
        literal += '"';
    }
    literal += '}';
    return literal;
}

// ISO form in UTC; years before 1 AD use PostgreSQL's BC notation (year 0 is 1 BC).
std::string timestamp_literal(Timestamp value) {
    using namespace std::chrono;
    // Flooring to whole days keeps the time of day non-negative before the epoch: one tick before
    // it lands on day -1 at 23:59:59.999999, with micros treated as microseconds.
    const auto day = floor<days>(value);
    const auto micros = static_cast<std::int64_t>((value - day).count());
    const CivilDate date =
        civil_from_days(static_cast<std::int64_t>(day.time_since_epoch().count()));
    const std::int64_t second_of_day = micros / 1'000'000;
    char text[80];
    // For years up to 0, 1 - year gives the BC year, so year 0 prints as 0001 BC and -1 as 0002
    // BC; +00 marks the value as UTC.
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld.%06lld+00%s",
                  static_cast<long long>(date.year > 0 ? date.year : 1 - date.year), date.month,
                  date.day, static_cast<long long>(second_of_day / 3600),
                  static_cast<long long>(second_of_day / 60 % 60),
                  static_cast<long long>(second_of_day % 60),
                  static_cast<long long>(micros % 1'000'000), date.year > 0 ? "" : " BC");
    return text;
}

}  // namespace

Param Param::text(std::string value) {
    // The rejected value leaves no wire text, only the error that stops the statement.
    if (has_nul(value)) return Param(Type::Text, std::nullopt, std::string(kNulInText));
    return Param(Type::Text, std::move(value));
}

Param Param::int4(std::int32_t value) {
    return Param(Type::Int4, std::to_string(value));
}

Param Param::boolean(bool value) {
    return Param(Type::Bool, value ? "t" : "f");
}

Param Param::text_array(const std::vector<std::string>& value) {
    // A single element holding a NUL rejects the whole array.
    if (std::any_of(value.begin(), value.end(), has_nul)) {
        return Param(Type::TextArray, std::nullopt, std::string(kNulInText));
    }
    return Param(Type::TextArray, array_literal(value), std::nullopt);
}

Param Param::jsonb(const Json& value) {
    try {
        // dump throws type_error when it cannot write the value, such as a string that is not
        // valid UTF-8.
        return Param(Type::Jsonb, value.dump());
    } catch (const Json::type_error& error) {
        return Param(Type::Jsonb, std::nullopt,
                     std::string("jsonb parameter cannot be written: ") + error.what());
    }
}

Param Param::timestamptz(Timestamp value) {
    return Param(Type::Timestamptz, timestamp_literal(value));
}

// A null carries no text but keeps its type, so its OID still reaches the server.
Param Param::null(Type type) {
    return Param(type, std::nullopt);
}

Param Param::text(const std::optional<std::string>& value) {
    return value ? text(*value) : null(Type::Text);
}

Param Param::int4(std::optional<std::int32_t> value) {
    return value ? int4(*value) : null(Type::Int4);
}

Param Param::boolean(std::optional<bool> value) {
    return value ? boolean(*value) : null(Type::Bool);
}

Param Param::text_array(const std::optional<std::vector<std::string>>& value) {
    return value ? text_array(*value) : null(Type::TextArray);
}

Param Param::jsonb(const std::optional<Json>& value) {
    return value ? jsonb(*value) : null(Type::Jsonb);
}

Param Param::timestamptz(std::optional<Timestamp> value) {
    return value ? timestamptz(*value) : null(Type::Timestamptz);
}

}  // namespace wexo
