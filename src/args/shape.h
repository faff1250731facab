#pragma once

// Request types as tables of fields, read from a JSON object or array.

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "args/causes.h"
#include "args/values.h"
#include "common/json.h"
#include "common/result.h"

namespace wexo::args {

// One field of a request type: its JSON name, whether it must be given, and how its value is
// stored into the request.
template <class T>
struct Field {
    std::string_view name;
    bool required;
    std::function<Status<>(T&, const Json&)> read;

    Field(std::string_view field_name, bool is_required,
          std::function<Status<>(T&, const Json&)> reader)
        : name(field_name), required(is_required), read(std::move(reader)) {}
    // A field of a base, read into the derived request.
    template <class Base>
    Field(Field<Base> base) requires std::derived_from<T, Base>
        : name(base.name), required(base.required), read(std::move(base.read)) {}
};

template <class T, class M>
Field<T> field(std::string_view name, M T::*member) {
    return {name, FieldKind<M>::required, [member](T& request, const Json& value) -> Status<> {
                auto read = FieldKind<M>::read(value);
                if (!read) return failure(std::move(read).error());
                request.*member = std::move(*read);
                return Ok{};
            }};
}

// A request type as the reader sees it: its name and its fields in declared order.
template <class T>
struct Shape {
    std::string_view name;
    std::vector<Field<T>> fields;
};

// A JSON object by field name (other keys ignored), or a JSON array holding exactly one
// element per field in declared order; fields are read in declared order and the first
// failure is the cause.
template <class T>
Result<T> read_struct(const Json& value, const Shape<T>& shape) {
    T request{};
    if (value.is_object()) {
        for (const auto& field : shape.fields) {
            auto found = value.find(field.name);
            if (found == value.end()) {
                if (field.required) return failure(missing_field(field.name));
                continue;
            }
            if (auto read = field.read(request, *found); !read) return failure(read.error());
        }
        return request;
    }
    if (value.is_array()) {
        const auto count = shape.fields.size();
        if (value.size() < count) {
            return failure(invalid_length(
                value.size(), "struct " + std::string(shape.name) + " with " +
                                  std::to_string(count) + (count == 1 ? " element" : " elements")));
        }
        if (value.size() > count) {
            return failure(invalid_length(value.size(), "fewer elements in array"));
        }
        for (std::size_t index = 0; index < count; ++index) {
            const auto& field = shape.fields[index];
            if (auto read = field.read(request, value[index]); !read) return failure(read.error());
        }
        return request;
    }
    return failure(invalid_type(value, "struct " + std::string(shape.name)));
}

}  // namespace wexo::args
