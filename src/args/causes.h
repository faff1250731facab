#pragma once

// The JSON reader's cause texts for values of the wrong type, length or value.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/json.h"

// The causes a JSON value is refused with, worded the same way for every kind.
namespace wexo::args {

// What was found: integer `5`, floating point `1.5`, string "x", boolean `true`, null,
// a sequence, a map.
std::string describe(const Json& value);

std::string invalid_type(const Json& found, std::string_view expected);
std::string invalid_value(const Json& found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view field);

}  // namespace wexo::args
