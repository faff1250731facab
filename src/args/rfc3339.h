#pragma once

// RFC 3339 date-times as the pages send them.

#include <optional>
#include <string_view>

#include "common/time_point.h"

namespace wexo::args {

// Reads an RFC 3339 date and time with its offset ("2025-01-31T10:30:00+01:00",
// "2025-01-31T09:30:00.5Z") as the UTC instant. Fraction digits past the sixth are dropped,
// never rounded, so an instant never moves into the next second. A leap second (":60") is
// refused, as is any field out of its range.
std::optional<Timestamp> parse_rfc3339(std::string_view text);

}  // namespace wexo::args
