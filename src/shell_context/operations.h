#pragma once

// How a page names a shell operation.

#include <optional>
#include <string_view>

// A page calls a shell operation as "plugin:" followed by its name, "group.operation"; the
// grants name it without the prefix. The names the grants know are those of
// frontend/src/shell-capabilities.json.
namespace wexo::ops {

inline constexpr std::string_view kPrefix = "plugin:";

// The operation name of a page call ("plugin:window.close" -> "window.close"), or nothing
// when the call names one of the application's own commands.
constexpr std::optional<std::string_view> shell_operation(std::string_view command) {
    if (!command.starts_with(kPrefix)) return std::nullopt;
    return command.substr(kPrefix.size());
}

}  // namespace wexo::ops
