/*
 * Decodes the text-form column values of a Row into typed results. Each public accessor calls
 * decode, which finds the column by name, checks its type with a predicate, turns a null value
 * into an empty optional and otherwise runs a parser for that type. The required accessors then
 * turn an empty optional into an "unexpected NULL" failure. Each error is prefixed with the column
 * name, and a type mismatch names the type by builtin_type_name, the catalog name or the raw OID.
 */
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <initializer_list>

#include "common/bounded_json.h"
#include "database/civil_date.h"
#include "database/database.h"
#include "database/type_oids.h"

namespace wexo {

namespace {

using Column = Row::Column;

std::string decode_error(std::string_view column, std::string_view cause) {
    return "error decoding column \"" + std::string(column) + "\": " + std::string(cause);
}

// Example: OID 25 gives "text", an extension type gives its catalog name, and an unnamed OID 70000
// gives "oid 70000".
std::string type_label(const Column& column) {
    if (auto name = builtin_type_name(column.type_oid)) return std::string(*name);
    if (!column.type_name.empty()) return column.type_name;
    return "oid " + std::to_string(column.type_oid);
}

// citext is the only type outside these built-in OIDs accepted as text; its name comes from the
// pool's catalog lookup.
bool is_text_like(const Column& column) {
    switch (column.type_oid) {
        case oid::kText:
        case oid::kVarchar:
        case oid::kBpchar:
        case oid::kName:
            return true;
        default:
            return column.type_name == "citext";
    }
}

template <class T>
using Parser = Result<T> (*)(const std::string&);

Result<std::string> parse_text(const std::string& text) {
    return text;
}

template <class Integer>
Result<Integer> parse_integer(const std::string& text, std::string_view type_name) {
    Integer value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return failure("invalid " + std::string(type_name) + " value \"" + text + "\"");
    }
    return value;
}

Result<std::int32_t> parse_int4(const std::string& text) {
    return parse_integer<std::int32_t>(text, "int4");
}

Result<std::int64_t> parse_int8(const std::string& text) {
    return parse_integer<std::int64_t>(text, "int8");
}

// PostgreSQL's text output for boolean is exactly "t" or "f"; anything else fails.
Result<bool> parse_bool(const std::string& text) {
    if (text == "t") return true;
    if (text == "f") return false;
    return failure("invalid boolean value \"" + text + "\"");
}

// Another client may have stored a value nested deeper than the program could copy or write.
Result<Json> parse_jsonb(const std::string& text) {
    // parse_bounded_json refuses nesting deeper than kMaxJsonDepth, so such a value fails here as
    // a decoding error.
    auto value = parse_bounded_json(text, kMaxJsonDepth);
    if (!value) return failure("invalid jsonb value: " + value.error());
    return value;
}

// PostgreSQL's output form of a one-dimensional text array: elements are quoted when they
// need it (with backslash escapes inside), an unquoted NULL is a null element, and a lower
// bound other than 1 shows as a leading "[m:n]=".
Result<std::vector<std::string>> parse_text_array(const std::string& text) {
    // A leading "[m:n]=" is skipped up to its '='; the bounds themselves are not read.
    std::size_t pos = 0;
    if (text.starts_with('[')) {
        pos = text.find('=');
        if (pos == std::string::npos) return failure("invalid text[] value");
        ++pos;
    }
    // The body must start with '{'; "{}" alone is the empty array, and anything after its closing
    // brace fails.
    if (pos >= text.size() || text[pos] != '{') return failure("invalid text[] value");
    ++pos;
    std::vector<std::string> elements;
    if (pos < text.size() && text[pos] == '}') {
        if (pos + 1 != text.size()) return failure("invalid text[] value");
        return elements;
    }
    while (pos < text.size()) {
        // A nested '{' means a multi-dimensional array, which this parser rejects.
        if (text[pos] == '{') return failure("multi-dimensional text[] value");
        std::string element;
        bool quoted = text[pos] == '"';
        bool escaped = false;
        if (quoted) {
            ++pos;
            // Inside quotes a backslash makes the next character literal, so \" adds a quote to
            // the element; text that ends before the closing quote fails.
            while (pos < text.size() && text[pos] != '"') {
                if (text[pos] == '\\') ++pos;
                if (pos < text.size()) element += text[pos++];
            }
            if (pos >= text.size()) return failure("invalid text[] value");
            ++pos;
        } else {
            // Unquoted elements run to the next ',' or '}'; escaped records any backslash, because
            // only a bare NULL is a null element. Example: {a,"NULL",NULL} reads a and the string
            // NULL, then fails.
            while (pos < text.size() && text[pos] != ',' && text[pos] != '}') {
                if (text[pos] == '\\') {
                    escaped = true;
                    ++pos;
                }
                if (pos < text.size()) element += text[pos++];
            }
            if (!escaped && element == "NULL") return failure("text[] value holds a NULL element");
        }
        elements.push_back(std::move(element));
        if (pos >= text.size()) return failure("invalid text[] value");
        // The closing brace ends the array only as the last character; {a,b} reads a, steps past
        // ',', reads b and returns at '}'.
        if (text[pos] == '}') {
            if (pos + 1 != text.size()) return failure("invalid text[] value");
            return elements;
        }
        ++pos;
    }
    return failure("invalid text[] value");
}

// PostgreSQL's ISO output: "YYYY-MM-DD HH:MM:SS[.ffffff]+HH[:MM[:SS]][ BC]", in the session's
// time zone.
Result<Timestamp> parse_timestamptz(const std::string& text) {
    using namespace std::chrono;
    const auto invalid = [&] { return failure("invalid timestamptz value \"" + text + "\""); };
    // The year has as many digits as it needs; one beyond 64 bits is no year of the column.
    std::int64_t year = 0;
    const auto [year_end, year_error] =
        std::from_chars(text.data(), text.data() + text.size(), year);
    // A negative year is rejected; years BC come only from the " BC" suffix below.
    if (year_error != std::errc() || year < 0) return invalid();
    const auto year_digits = static_cast<std::size_t>(year_end - text.data());
    unsigned month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, consumed = 0;
    // %n stores how many characters the month-to-seconds part used, so rest starts right after the
    // seconds.
    if (std::sscanf(text.c_str() + year_digits, "-%2u-%2u %2d:%2d:%2d%n", &month, &day, &hour,
                    &minute, &second, &consumed) != 5) {
        return invalid();
    }
    std::string_view rest =
        std::string_view(text).substr(year_digits + static_cast<std::size_t>(consumed));
    microseconds fraction{0};
    if (rest.starts_with('.')) {
        rest.remove_prefix(1);
        // Each digit is scaled from 100000 down, so ".25" gives 250000 µs; digits past the sixth
        // get scale 0 and add nothing.
        long long scale = 100000, micros = 0;
        while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
            micros += (rest.front() - '0') * scale;
            scale /= 10;
            rest.remove_prefix(1);
        }
        fraction = microseconds(micros);
    }
    // A sign is required, then "HH" with optional ":MM" and ":SS", each exactly two digits.
    if (rest.empty() || (rest.front() != '+' && rest.front() != '-')) return invalid();
    const int sign = rest.front() == '-' ? -1 : 1;
    rest.remove_prefix(1);
    int offset_parts[3] = {0, 0, 0};
    for (int& part : offset_parts) {
        if (rest.size() < 2) return invalid();
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + 2, part);
        if (error != std::errc() || end != rest.data() + 2) return invalid();
        rest.remove_prefix(2);
        if (!rest.starts_with(':')) break;
        rest.remove_prefix(1);
    }
    if (rest == " BC") {
        // PostgreSQL has no year 0, so year n BC becomes 1 - n: 1 BC is year 0 and 44 BC is year
        // -43.
        year = 1 - year;
    } else if (!rest.empty()) {
        return invalid();
    }
    const auto day_count = days_from_civil({year, month, day});
    // Fails if days_from_civil gives no day count, or on hour above 23, minute above 59 or second
    // above 60, the last allowing a leap second.
    if (!day_count || hour > 23 || minute > 59 || second > 60) return invalid();
    // The offset is subtracted to reach UTC: 10:00 at +02:00 becomes 08:00, while "-05" gives sign
    // -1 and so adds five hours.
    const seconds offset =
        sign * (hours(offset_parts[0]) + minutes(offset_parts[1]) + seconds(offset_parts[2]));
    return Timestamp(sys_days(days(*day_count))) + hours(hour) + minutes(minute) + seconds(second) +
           fraction - offset;
}

template <class T>
Result<std::optional<T>> decode(const std::vector<Column>& columns, std::string_view name,
                                bool (*accepts)(const Column&), std::string_view expected,
                                Parser<T> parse) {
    // With duplicate column names, the first match is used.
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [&](const Column& column) { return column.name == name; });
    if (found == columns.end()) return failure(decode_error(name, "no such column"));
    if (!accepts(*found)) {
        return failure(
            decode_error(name, "type " + type_label(*found) + " is not " + std::string(expected)));
    }
    if (!found->text) return std::optional<T>();
    auto value = parse(*found->text);
    if (!value) return failure(decode_error(name, value.error()));
    return std::optional<T>(std::move(*value));
}

template <class T>
Result<T> required(std::string_view name, Result<std::optional<T>> value) {
    if (!value) return failure(std::move(value).error());
    if (!*value) return failure(decode_error(name, "unexpected NULL"));
    return std::move(**value);
}

// The type check for every accessor but text, which accepts several types.
template <unsigned Oid>
bool has_oid(const Column& column) {
    return column.type_oid == Oid;
}

}  // namespace

// Accepts text, varchar, bpchar, name and citext columns and returns the text unchanged, bpchar
// padding included.
Result<std::optional<std::string>> Row::optional_text(std::string_view column) const {
    return decode<std::string>(columns_, column, is_text_like, "text", parse_text);
}

Result<std::optional<std::int32_t>> Row::optional_int4(std::string_view column) const {
    return decode<std::int32_t>(columns_, column, has_oid<oid::kInt4>, "int4", parse_int4);
}

Result<std::optional<std::int64_t>> Row::optional_int8(std::string_view column) const {
    return decode<std::int64_t>(columns_, column, has_oid<oid::kInt8>, "int8", parse_int8);
}

Result<std::optional<bool>> Row::optional_boolean(std::string_view column) const {
    return decode<bool>(columns_, column, has_oid<oid::kBool>, "boolean", parse_bool);
}

Result<std::optional<std::vector<std::string>>> Row::optional_text_array(
    std::string_view column) const {
    return decode<std::vector<std::string>>(columns_, column, has_oid<oid::kTextArray>, "text[]",
                                            parse_text_array);
}

Result<std::optional<Json>> Row::optional_jsonb(std::string_view column) const {
    return decode<Json>(columns_, column, has_oid<oid::kJsonb>, "jsonb", parse_jsonb);
}

Result<std::optional<Timestamp>> Row::optional_timestamptz(std::string_view column) const {
    return decode<Timestamp>(columns_, column, has_oid<oid::kTimestamptz>, "timestamptz",
                             parse_timestamptz);
}

Result<std::string> Row::text(std::string_view column) const {
    return required(column, optional_text(column));
}

Result<std::int32_t> Row::int4(std::string_view column) const {
    return required(column, optional_int4(column));
}

Result<std::int64_t> Row::int8(std::string_view column) const {
    return required(column, optional_int8(column));
}

Result<bool> Row::boolean(std::string_view column) const {
    return required(column, optional_boolean(column));
}

Result<std::vector<std::string>> Row::text_array(std::string_view column) const {
    return required(column, optional_text_array(column));
}

Result<Json> Row::jsonb(std::string_view column) const {
    return required(column, optional_jsonb(column));
}

Result<Timestamp> Row::timestamptz(std::string_view column) const {
    return required(column, optional_timestamptz(column));
}

}  // namespace wexo
