#pragma once

// The recorder's commands and the reading of a recorded file.

#include <string>
#include <vector>

#include "common/command_result.h"

namespace wexo {

CommandResult start_desktop_recording(const std::string& output_path);
CommandResult stop_desktop_recording();
CommandResult pause_desktop_recording();
CommandResult resume_desktop_recording();
CommandResult is_recording();
CommandResult read_audio_file(const std::string& path);

// The whole file's bytes, read to the end it has at that moment; a file whose size does not change
// is read into a buffer of exactly its size. Anything but a regular file is refused without
// waiting: a folder with the system's text for EISDIR, a pipe or a device with that for EINVAL.
Result<std::vector<unsigned char>> read_whole_file(const std::string& path);

}  // namespace wexo
