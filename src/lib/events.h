#pragma once

// Commands that announce an event to every window.

#include <string>

#include "common/command_result.h"
#include "platform/shell/app_handle.h"

namespace wexo {

CommandResult notify_note_created(shell::AppHandle& app, const std::string& note_title);
CommandResult notify_recording_started(shell::AppHandle& app, const std::string& note_title);

}  // namespace wexo
