#pragma once

// Optional values in their JSON form.

#include <optional>

#include "common/json.h"
#include "database/database.h"

namespace wexo {

// An optional field as JSON: the value, or null when absent.
template <class T>
Json optional_json(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json optional_time_json(const std::optional<Timestamp>& time);

}  // namespace wexo
