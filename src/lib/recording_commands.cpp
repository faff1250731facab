#include "lib/recording_commands.h"

namespace wexo {

CommandResult start_desktop_recording(const std::string&) {
    return failure("Command start_desktop_recording is not built yet");
}

CommandResult stop_desktop_recording() {
    return failure("Command stop_desktop_recording is not built yet");
}

CommandResult is_recording() {
    return failure("Command is_recording is not built yet");
}

CommandResult read_audio_file(const std::string&) {
    return failure("Command read_audio_file is not built yet");
}

}  // namespace wexo
