#pragma once

// The shell's own groups of operations.

#include "common/result.h"
#include "platform/shell/plugin.h"
#include "platform/shell/window_config.h"

namespace wexo::shell {

// The shell's own groups of operations, each in its own source file.
Plugin window_operations();
Plugin webview_operations();
Plugin event_operations();
Plugin path_operations();
Plugin app_operations();

// The options of a window created at run time, read from a page's call.
Result<WindowConfig> window_options(const Json& args);

}  // namespace wexo::shell
