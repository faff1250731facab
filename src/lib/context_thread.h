#pragma once

// Builds the shell context on a thread of its own.

#include <functional>

#include "shell_context/shell_context.h"

namespace wexo {

// Runs the build on the context-creation thread, which has an explicit 8 MiB stack, and waits
// for it. A thread that cannot be started ends the process with status 101.
Result<ShellContext> build_on_context_thread(
    const std::function<Result<ShellContext>()>& build = build_shell_context);

}  // namespace wexo
