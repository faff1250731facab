#pragma once

// Readers of single JSON values by kind.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "common/time_point.h"

// Readers of single JSON values by kind; each fails with the JSON reader's cause.
namespace wexo::args {

Result<std::string> read_string(const Json& value);
// A JSON integer from -2147483648 to 2147483647; a fraction or an exponent is refused.
Result<std::int32_t> read_i32(const Json& value);
Result<bool> read_bool(const Json& value);
Result<std::vector<std::string>> read_string_list(const Json& value);
Result<Timestamp> read_timestamp(const Json& value);

// Which reader a field of a request type uses, chosen by the field's member type. An optional
// member may be absent or null; every other member must be present, a `Json` one even as null.
template <class M>
struct FieldKind;

template <>
struct FieldKind<std::string> {
    static constexpr bool required = true;
    static Result<std::string> read(const Json& value) { return read_string(value); }
};

template <>
struct FieldKind<std::int32_t> {
    static constexpr bool required = true;
    static Result<std::int32_t> read(const Json& value) { return read_i32(value); }
};

template <>
struct FieldKind<bool> {
    static constexpr bool required = true;
    static Result<bool> read(const Json& value) { return read_bool(value); }
};

template <>
struct FieldKind<std::vector<std::string>> {
    static constexpr bool required = true;
    static Result<std::vector<std::string>> read(const Json& value) {
        return read_string_list(value);
    }
};

template <>
struct FieldKind<Timestamp> {
    static constexpr bool required = true;
    static Result<Timestamp> read(const Json& value) { return read_timestamp(value); }
};

template <>
struct FieldKind<Json> {
    static constexpr bool required = true;
    static Result<Json> read(const Json& value) { return value; }
};

template <class M>
struct FieldKind<std::optional<M>> {
    static constexpr bool required = false;
    static Result<std::optional<M>> read(const Json& value) {
        if (value.is_null()) return std::optional<M>();
        auto inner = FieldKind<M>::read(value);
        if (!inner) return failure(std::move(inner).error());
        return std::optional<M>(std::move(*inner));
    }
};

}  // namespace wexo::args
