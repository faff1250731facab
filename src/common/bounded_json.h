#pragma once

// JSON parsing with a bound on nesting depth.

#include <cstddef>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo {

// The deepest nesting of arrays and objects read from outside: far beyond any value the program
// or its pages make, and well within what a recursive copy or writing of a value can take.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Reads JSON from outside in time linear in its length, keeping the keys' order; a key given
// twice keeps its first place and its last value. Refuses input nested deeper than `max_depth`
// arrays and objects, so that no later recursive copy can exhaust a stack.
Result<Json> parse_bounded_json(std::string_view text, std::size_t max_depth);

}  // namespace wexo
