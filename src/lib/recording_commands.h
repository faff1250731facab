#pragma once

// The recorder's commands and the reading of a recorded file.

#include <optional>
#include <string>
#include <vector>

#include "common/command_result.h"

namespace wexo {

// A stop, a pause or a resume that names a file acts only while that file is the one recording,
// or while nothing records; one that names none acts on whatever records.
CommandResult start_desktop_recording(const std::string& output_path);
CommandResult stop_desktop_recording(const std::optional<std::string>& output_path);
CommandResult pause_desktop_recording(const std::optional<std::string>& output_path);
CommandResult resume_desktop_recording(const std::optional<std::string>& output_path);
CommandResult is_recording();
// The path of the recording marked as running, or null.
CommandResult get_recording_path();
CommandResult read_audio_file(const std::string& path);

// The whole file's bytes, read to the end it has at that moment; a file whose size does not change
// is read into a buffer of exactly its size. Anything but a regular file is refused without
// waiting: a folder with the system's text for EISDIR, a pipe or a device with that for EINVAL.
Result<std::vector<unsigned char>> read_whole_file(const std::string& path);

}  // namespace wexo
