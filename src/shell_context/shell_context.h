#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace wexo {

struct AppIdentity {
    std::string product_name;
    std::string version;
    std::string identifier;
};

// A window as the configuration or a page asks for it.
struct WindowConfig {
    std::string label;
    std::string url;  // page path on the application's own origin, e.g. "index.html"
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    bool resizable = true;
    bool decorations = true;
    bool transparent = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool shadow = true;
    bool drag_drop = true;
    bool create_at_start = true;
};

// The generated shell context: identity, windows, embedded assets and per-window grants.
// The asset table and the grant tables are added by their own modules.
struct ShellContext {
    AppIdentity identity;
    std::vector<WindowConfig> windows;
};

// Built once, on the context-creation thread.
Result<ShellContext> build_shell_context();

}  // namespace wexo
