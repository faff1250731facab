#pragma once

// Times as the pages read them.

#include <chrono>
#include <string>

#include "database/database.h"

namespace wexo {

// RFC 3339 text in UTC with the suffix "Z": no fraction when the sub-second part is zero,
// else 3, 6 or 9 digits, the fewest that hold it. Years outside 0..9999 carry a sign.
std::string time_text(std::chrono::sys_seconds seconds, std::chrono::nanoseconds subsecond);
std::string time_text(Timestamp time);

}  // namespace wexo
