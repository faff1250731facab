#pragma once

// The application's identity, its start-up window and icon, built once at start.

#include <vector>

#include "common/result.h"
#include "platform/shell/assets.h"
#include "platform/shell/window_config.h"

namespace wexo {

// The generated shell context: identity, windows and the windows' icon. The assets and the
// grants are constant data of the program, read where they are used.
struct ShellContext {
    AppIdentity identity;
    std::vector<WindowConfig> windows;
    shell::WindowIcon icon{};
};

// Built once, on the context-creation thread.
Result<ShellContext> build_shell_context();

}  // namespace wexo
