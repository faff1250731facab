#pragma once

// Assembles the shell: its configuration, plugins, set-up and handler.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/shell/app_handle.h"
#include "platform/shell/assets.h"
#include "platform/shell/bridge.h"
#include "platform/shell/invoke.h"
#include "platform/shell/plugin.h"
#include "platform/shell/router.h"
#include "platform/shell/task_lanes.h"
#include "platform/shell/window_config.h"

namespace wexo::shell {

// What the shell needs from the application's generated context.
struct Config {
    AppIdentity identity;
    std::vector<WindowConfig> windows;
    // The file for a request path of the application's own origin, or none.
    std::function<std::optional<ServedAsset>(std::string_view path)> find_asset;
    // Whether the window with this label may call the shell operation ("group.operation").
    Router::Allows allows;
    // Given to every window; none when it has no pixels.
    WindowIcon icon{};
    // Handed to every page of the application's own origin.
    PageSettings page_settings;
};

using SetupHook = std::function<Status<>(AppHandle&)>;
// Takes a call of an application command; says whether it knew the command.
using CommandHandler = std::function<bool(AppHandle&, InvokeCall)>;

// Assembles the shell and runs its event loop.
class Builder {
  public:
    Builder& plugin(Plugin plugin);
    Builder& setup(SetupHook hook);
    Builder& invoke_handler(CommandHandler handler);
    // Lets WebKitWebDriver drive the windows.
    Builder& automation(bool allowed);
    // The lanes of worker threads that tasks may name besides the general one.
    Builder& lanes(std::vector<LaneSize> lanes);

    // Creates the configured windows once the loop is ready, then runs the setup hook. Yields the
    // loop's exit code, or why the shell could not run; a failed setup ends the process with
    // status 101.
    Result<int> run(Config config);

  private:
    std::vector<Plugin> plugins_;
    SetupHook setup_;
    CommandHandler handler_;
    bool automation_ = false;
    std::vector<LaneSize> lanes_;
};

}  // namespace wexo::shell
