#pragma once

// The time point of the whole native side.

#include <chrono>

namespace wexo {

// A UTC point in time at PostgreSQL's precision. 64-bit microseconds from 1970 end a few days
// before PostgreSQL's last year (294276), so the count is wider.
__extension__ using TimestampCount = __int128;
using Timestamp = std::chrono::sys_time<std::chrono::duration<TimestampCount, std::micro>>;

}  // namespace wexo
