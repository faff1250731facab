#pragma once

#include <string>

namespace wexo::platform {

// The system's text for an error number, then " (os error N)".
std::string os_error_text(int error_number);

// Paths reach the system as C strings, which end at the first NUL: such a path is refused, never
// cut short.
inline constexpr const char* kNulInPathText = "strings passed to WinAPI cannot contain NULs";
bool holds_nul(const std::string& path);

}  // namespace wexo::platform
