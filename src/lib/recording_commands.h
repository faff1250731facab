#pragma once

#include <string>

#include "lib/command_result.h"

namespace wexo {

CommandResult start_desktop_recording(const std::string& output_path);
CommandResult stop_desktop_recording();
CommandResult is_recording();
CommandResult read_audio_file(const std::string& path);

}  // namespace wexo
