#pragma once

// The command table: a page call's name to its arguments and body.

#include "platform/shell/app_handle.h"
#include "platform/shell/invoke.h"
#include "platform/shell/task_lanes.h"

namespace wexo {

// The command handler: takes a call of one of the application's commands and says whether it
// did. `greet` is answered at once; every other command runs as a detached task in its lane.
bool dispatch_command(shell::AppHandle& app, shell::InvokeCall call);

// The lanes of worker threads that the commands run in besides the general one.
std::vector<shell::LaneSize> command_lanes();

}  // namespace wexo
