/*
 * Formats the system's message for an error number with that number appended, and tells whether a
 * path contains a NUL byte.
 */
#include "platform/os_error.h"

#include <cstring>

namespace wexo::platform {

std::string os_error_text(int error_number) {
    char buffer[256];
    const char* text = strerror_r(error_number, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

bool holds_nul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

}  // namespace wexo::platform
