#pragma once

#include <string>

namespace wexo::platform {

// The system's text for an error number, then " (os error N)".
std::string os_error_text(int error_number);

}  // namespace wexo::platform
