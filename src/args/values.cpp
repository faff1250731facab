/*
 * Reads single JSON values into C++ types, each returning a Result. A wrong JSON kind fails with
 * invalid_type, and a right kind with unusable content fails with invalid_value. read_string_list
 * runs read_string on each element and stops at the first bad one, passing its cause through.
 * read_timestamp hands the text to parse_rfc3339.
 */
#include "args/values.h"

#include <limits>

#include "args/causes.h"
#include "args/rfc3339.h"

namespace wexo::args {
namespace {

constexpr std::string_view kDateTime = "an RFC 3339 date and time with offset";

}  // namespace

Result<std::string> read_string(const Json& value) {
    if (!value.is_string()) return failure(invalid_type(value, "a string"));
    return value.get<std::string>();
}

Result<std::int32_t> read_i32(const Json& value) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // The unsigned branch comes first, so an unsigned integer needs only the upper bound; e.g.
    // 2147483648 fails as invalid_value, not invalid_type.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(kMax)) return failure(invalid_value(value, "i32"));
        return static_cast<std::int32_t>(number);
    }
    // Signed integers are checked against both bounds. A float such as 1.5 is neither kind and
    // ends as invalid_type.
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number < kMin || number > kMax) return failure(invalid_value(value, "i32"));
        return static_cast<std::int32_t>(number);
    }
    return failure(invalid_type(value, "i32"));
}

Result<bool> read_bool(const Json& value) {
    if (!value.is_boolean()) return failure(invalid_type(value, "a boolean"));
    return value.get<bool>();
}

Result<std::vector<std::string>> read_string_list(const Json& value) {
    if (!value.is_array()) return failure(invalid_type(value, "a sequence"));
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const auto& element : value) {
        auto text = read_string(element);
        // The first non-string element ends the read, and the texts gathered before it are
        // dropped.
        if (!text) return failure(std::move(text).error());
        texts.push_back(std::move(*text));
    }
    return texts;
}

Result<Timestamp> read_timestamp(const Json& value) {
    if (!value.is_string()) return failure(invalid_type(value, kDateTime));
    // get_ref reads the stored string in place, which is valid because the kind was checked just
    // above.
    auto instant = parse_rfc3339(value.get_ref<const std::string&>());
    if (!instant) return failure(invalid_value(value, kDateTime));
    return *instant;
}

}  // namespace wexo::args
