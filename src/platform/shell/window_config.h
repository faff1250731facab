#pragma once

// What the shell is told of the application and of each window it opens.

#include <optional>
#include <string>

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
    bool drag_drop = true;
    bool center = false;
    bool visible = true;
    bool focus = true;
    bool create_at_start = true;
};

}  // namespace wexo
