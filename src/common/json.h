#pragma once

// The JSON value type of the whole native side.

#include <nlohmann/json.hpp>

namespace wexo {

// Objects keep their keys in insertion order: every JSON form has a fixed key order.
using Json = nlohmann::ordered_json;

}  // namespace wexo
