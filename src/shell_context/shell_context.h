#pragma once

// The application's identity, windows and grants, built once at start.

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/shell/assets.h"

namespace wexo {

struct AppIdentity {
    std::string product_name;
    std::string version;
    std::string identifier;
    // The kind of package the program was built for, as the package-type operation reports it.
    std::string package_type;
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
    bool center = false;
    bool visible = true;
    bool focus = true;
    bool create_at_start = true;
};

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
