/*
 * Provides the "webview" plugin's two operations and the parsing that turns a page's create_window
 * arguments into a WindowConfig. window_options reads text, pixel and flag options, several of
 * them from tables of member pointers, and stops at the first option that fails to read.
 * create_window hands the finished config to the application. close asks the calling window's view
 * to close on a later idle turn.
 */
#include <limits>

#include "platform/shell/application.h"
#include "platform/shell/builtin_operations.h"
#include "platform/shell/main_loop.h"
#include "platform/shell/operation_args.h"
#include "platform/shell/window.h"

// Windows with their web views, created by the pages at run time: create_window {options:
// {label, url, title, width, height, ...}} -> null, refused while a window of that label
// exists; close -> null.
namespace wexo::shell {

namespace {

struct NumberOption {
    const char* key;
    std::optional<double> WindowConfig::*field;
};

struct FlagOption {
    const char* key;
    bool WindowConfig::*field;  // none for a flag that is checked but has no effect here
};

constexpr NumberOption kPlacement[] = {
    {"x", &WindowConfig::x},
    {"y", &WindowConfig::y},
    {"minWidth", &WindowConfig::min_width},
    {"minHeight", &WindowConfig::min_height},
    {"maxWidth", &WindowConfig::max_width},
    {"maxHeight", &WindowConfig::max_height},
};

constexpr FlagOption kFlags[] = {
    {"resizable", &WindowConfig::resizable},      {"decorations", &WindowConfig::decorations},
    {"transparent", &WindowConfig::transparent},  {"alwaysOnTop", &WindowConfig::always_on_top},
    {"skipTaskbar", &WindowConfig::skip_taskbar}, {"shadow", nullptr},
    {"dragDrop", &WindowConfig::drag_drop},       {"center", &WindowConfig::center},
    {"visible", &WindowConfig::visible},          {"focus", &WindowConfig::focus},
};

// A size or position in logical pixels that converts to an int.
Result<std::optional<double>> pixels_arg(const Json& args, const char* key) {
    auto value = optional_number_arg(args, key);
    // A failed read, or a key that is absent, is returned unchanged; only a number that is present
    // is range-checked.
    if (!value || !*value) return value;
    constexpr double kLowest = std::numeric_limits<int>::min();
    constexpr double kHighest = std::numeric_limits<int>::max();
    // The range is written as a negated test, so NaN, which compares false both ways, is refused
    // as well.
    if (!(**value >= kLowest && **value <= kHighest)) {
        return failure("invalid argument `" + std::string(key) +
                       "`: expected a number from -2147483648 to 2147483647");
    }
    return value;
}

Result<Json> create_window(OperationCall& call) {
    auto options = window_options(call.args);
    if (!options) return failure(options.error());
    auto created = call.app.create_window(*options);
    if (!created) return failure(created.error());
    return Json(nullptr);
}

Result<Json> close_webview(OperationCall& call) {
    // Only the label is captured, and the window is looked up again when idle, so nothing happens
    // if it was destroyed before then.
    run_when_idle([&app = call.app, label = call.window.label()] {
        if (Window* window = app.find_window(label)) webkit_web_view_try_close(window->view());
    });
    return Json(nullptr);
}

}  // namespace

Result<WindowConfig> window_options(const Json& args) {
    // The options may stand beside the label or in an object of their own.
    const Json& options =
        args.contains("options") && args["options"].is_object() ? args["options"] : args;
    WindowConfig config;
    // The label is read from the top level when it is there and from the options otherwise, so
    // both {label, options: {...}} and {options: {label, ...}} work.
    auto label = text_arg(args.contains("label") ? args : options, "label");
    if (!label) return failure(label.error());
    config.label = std::move(*label);
    config.url = "index.html";
    // Without url or title, the page is index.html and the title is the label.
    config.title = config.label;
    for (auto [key, field] :
         {std::pair{"url", &WindowConfig::url}, std::pair{"title", &WindowConfig::title}}) {
        auto value = optional_text_arg(options, key);
        if (!value) return failure(value.error());
        if (*value) config.*field = std::move(**value);
    }
    for (auto [key, field] :
         {std::pair{"width", &WindowConfig::width}, std::pair{"height", &WindowConfig::height}}) {
        auto value = pixels_arg(options, key);
        if (!value) return failure(value.error());
        if (*value) config.*field = **value;
    }
    for (const NumberOption& option : kPlacement) {
        auto value = pixels_arg(options, option.key);
        if (!value) return failure(value.error());
        // Unlike width and height, placement fields are always assigned, so a key that is absent
        // leaves them empty.
        config.*option.field = *value;
    }
    for (const FlagOption& option : kFlags) {
        auto value = optional_flag_arg(options, option.key);
        if (!value) return failure(value.error());
        // A flag with a null field, such as shadow, must still be a flag if given, but it sets
        // nothing.
        if (*value && option.field) config.*option.field = **value;
    }
    // Checked after every option is read, so a width of 0 or -5 passes pixels_arg but is refused
    // here.
    if (config.width <= 0 || config.height <= 0) {
        return failure("invalid argument `width`: expected a size above zero");
    }
    return config;
}

Plugin webview_operations() {
    return Plugin{"webview", {{"create_window", create_window}, {"close", close_webview}}, {}};
}

}  // namespace wexo::shell
