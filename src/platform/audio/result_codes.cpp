/*
 * Gives the fixed message text for a result code by a linear search of a seven-entry table of code
 * and text pairs, each text ending in CR LF as the header says.
 */
#include "platform/audio/result_codes.h"

#include <array>
#include <utility>

namespace wexo::platform::audio {

std::string system_message(ResultCode code) {
    static constexpr std::array<std::pair<ResultCode, const char*>, 7> kMessages{{
        {kSuccess, "The operation completed successfully.\r\n"},
        {kFileNotFound, "The system cannot find the file specified.\r\n"},
        {kNotEnoughMemory,
         "Not enough memory resources are available to process this command.\r\n"},
        {kInvalidArg, "The parameter is incorrect.\r\n"},
        {kTimeout, "This operation returned because the timeout period expired.\r\n"},
        {kDeviceInvalidated, "The audio device is no longer available.\r\n"},
        {kServiceNotRunning, "The sound server is not running.\r\n"},
    }};
    for (const auto& [known, text] : kMessages) {
        if (known == code) return text;
    }
    // Any code with no entry in the table, kUnexpected for one, yields an empty string.
    return {};
}

}  // namespace wexo::platform::audio
