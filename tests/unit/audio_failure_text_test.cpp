/*
 * Checks how failure_text renders an audio failure: the message with trailing white space removed,
 * then the code as eight hex digits in parentheses. Without a message the system text for the code
 * is used; when no text is found, or the message is blank, the code stands alone.
 */
#include <gtest/gtest.h>

#include "windows_audio/failure_text.h"

namespace wexo {
namespace {

using platform::audio::AudioFailure;

TEST(AudioFailureText, MessageLessTrailingWhiteSpaceThenTheCode) {
    // Leading spaces and inner line breaks are kept; only the end is trimmed.
    const std::pair<AudioFailure, std::string> cases[] = {
        {{0x80070057, {}}, "The parameter is incorrect. (0x80070057)"},
        {{0x80070002, {}}, "The system cannot find the file specified. (0x80070002)"},
        {{0x00000000, {}}, "The operation completed successfully. (0x00000000)"},
        {{0x00000005, {}}, "0x00000005"},
        {{0x88890004, "Connection terminated"}, "Connection terminated (0x88890004)"},
        {{0x88890010, "  Connection refused \t\r\n"}, "  Connection refused (0x88890010)"},
        {{0x88890004, ""}, "0x88890004"},
        {{0x88890004, " \r\n"}, "0x88890004"},
        {{0x8000FFFF, "inner\r\nline"}, "inner\r\nline (0x8000FFFF)"},
    };
    for (const auto& [failure, text] : cases) EXPECT_EQ(failure_text(failure), text);
}

}  // namespace
}  // namespace wexo
