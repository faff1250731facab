#pragma once

// The command table: a page call's name to its arguments and body.

#include <string>
#include <string_view>

#include "platform/shell/app_handle.h"
#include "platform/shell/invoke.h"

namespace wexo {

// The command handler: takes a call of one of the 31 commands and says whether it did.
// `greet` is answered at once; every other command runs as a detached task.
bool dispatch_command(shell::AppHandle& app, shell::InvokeCall call);

// The text the shell rejects a call with when `dispatch_command` did not take it.
std::string command_not_found(std::string_view command);

}  // namespace wexo
