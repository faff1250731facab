/*
 * Collects plugins, a setup hook, a command handler, the automation flag and worker lanes; run
 * then builds the Application and blocks in the GTK loop. The built-in operation groups come
 * before the added plugins, and the start-up windows and the hook are queued for the loop's first
 * turn.
 */
#include "platform/shell/builder.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>

#include "platform/shell/application.h"
#include "platform/shell/builtin_operations.h"
#include "platform/shell/main_loop.h"

namespace wexo::shell {

namespace {

// A failed setup ends the process at once; the loop and its windows go with it.
[[noreturn]] void fail_setup(const std::string& error) {
    // _exit runs no atexit handlers or destructors and flushes no stdio buffers, so the buffers
    // are flushed here first.
    std::fprintf(stderr, "Failed to setup app: %s\n", error.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(101);
}

}  // namespace

Builder& Builder::plugin(Plugin plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

Builder& Builder::automation(bool allowed) {
    automation_ = allowed;
    return *this;
}

Builder& Builder::lanes(std::vector<LaneSize> lanes) {
    lanes_ = std::move(lanes);
    return *this;
}

Result<int> Builder::run(Config config) {
    if (!gtk_init_check(nullptr, nullptr)) return failure("cannot open the display");
    std::vector<Plugin> plugins{window_operations(), webview_operations(), event_operations(),
                                path_operations(), app_operations()};
    for (Plugin& plugin : plugins_) plugins.push_back(std::move(plugin));
    // The app lives in this frame; the start-up lambda may hold a reference to it because gtk_main
    // below blocks here until the loop ends.
    Application app(std::move(config), std::move(plugins), handler_, lanes_, automation_);

    // The start-up windows and the setup hook come before any page or driver request.
    run_first([this, &app] {
        for (const WindowConfig& window : app.config().windows) {
            if (!window.create_at_start) continue;
            if (auto created = app.create_window(window); !created) fail_setup(created.error());
        }
        if (!setup_) return;
        if (auto done = setup_(app); !done) {
            fail_setup("error encountered during setup hook: " + done.error());
        }
    });
    gtk_main();
    return 0;
}

}  // namespace wexo::shell
