#pragma once

#include <cstddef>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::shell {

// Reads JSON from outside in time linear in its length, keeping the keys' order; a key given
// twice keeps its first place and its last value. Refuses input nested deeper than `max_depth`
// arrays and objects, so that no later recursive copy can exhaust a stack.
Result<Json> parse_bounded_json(std::string_view text, std::size_t max_depth);

}  // namespace wexo::shell
