#pragma once

// The recorder's failure texts.

#include <string>

#include "platform/audio/result_codes.h"

namespace wexo {

// The text of a recorder failure: its message (the error object's description, else the system's
// text for the code) less trailing white space, then the code as " (0x%08X)"; the code alone
// when the message is empty.
std::string failure_text(const platform::audio::AudioFailure& failure);

}  // namespace wexo
