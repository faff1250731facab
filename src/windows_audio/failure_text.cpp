/*
 * Turns an audio failure into one line of text for the recorder's messages.
 */
#include "windows_audio/failure_text.h"

#include <cstdio>

namespace wexo {

std::string failure_text(const platform::audio::AudioFailure& failure) {
    std::string message = failure.description.has_value()
                              ? *failure.description
                              : platform::audio::system_message(failure.code);
    const auto end = message.find_last_not_of("\t\n\v\f\r ");
    message.erase(end == std::string::npos ? 0 : end + 1);

    // Holds "0x", eight hex digits and the NUL: code 5 prints as 0x00000005.
    char code[11];
    std::snprintf(code, sizeof code, "0x%08X", failure.code);
    if (message.empty()) return code;
    return message + " (" + code + ")";
}

}  // namespace wexo
