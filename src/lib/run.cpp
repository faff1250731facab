/*
 * Starts the application. It builds the shell context on its own thread and loads the settings. A
 * builder then gets the plugins, the setup hook, the command dispatcher with its lanes, and the
 * automation flag before running the event loop. The setup hook opens the database pool first, so
 * a database failure stops setup before any settings-derived object is managed. A failed start
 * prints its line and exits with status 101.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <string_view>

#include "common/diagnostic_line.h"
#include "database/database.h"
#include "lib/context_thread.h"
#include "lib/dispatch.h"
#include "lib/lib.h"
#include "platform/fatal_signals.h"
#include "platform/shell/builder.h"
#include "platform/shell/mic_recorder_plugin.h"
#include "platform/shell/opener_plugin.h"
#include "settings/settings.h"
#include "shell_context/grants.h"
#include "shell_context/shell_context.h"

namespace wexo {

namespace {

[[noreturn]] void fail_start(const std::string& line) {
    print_line(std::cerr, line);
    std::cout.flush();
    // _exit skips static destructors and stdio flushing, which is why std::cout is flushed by hand
    // just before it.
    _exit(101);
}

shell::Config shell_config(const ShellContext& context, const Settings& settings) {
    return {context.identity,
            context.windows,
            [](std::string_view path) { return shell::find_asset(path); },
            is_allowed,
            context.icon,
            {settings.agent_base_url, settings.agent_api_key, settings.github_api_base_url}};
}

bool wants_automation(int argc, char** argv) {
    // The loop starts at 1 to skip the program name, and only an exact "--automation" argument
    // counts.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation") return true;
    }
    return false;
}

}  // namespace

Status<> setup_hook(shell::AppHandle& app, const Settings& settings) {
    auto pool = init_database(settings.default_database_url);
    if (!pool) {
        print_line(std::cerr, "Failed to initialize database: ", pool.error());
        return failure("Database initialization failed: " + pool.error());
    }
    app.state().manage<DatabasePool>(std::move(*pool));
    return manage_settings(app.state(), settings);
}

int run(int argc, char** argv) {
    platform::report_fatal_signals();
    auto context = build_on_context_thread();
    if (!context) {
        fail_start("The generated shell context failed during its creation: " + context.error());
    }
    const Settings settings = load_settings();

    shell::Builder builder;
    // settings is captured by reference, which holds because run does not return before
    // builder.run ends.
    builder.plugin(shell::opener_plugin([](std::string_view url) { return allowed_to_open(url); }))
        .plugin(shell::mic_recorder_plugin())
        .setup([&settings](shell::AppHandle& app) { return setup_hook(app, settings); })
        .invoke_handler(dispatch_command)
        .lanes(command_lanes())
        .automation(wants_automation(argc, argv));
    auto ended = builder.run(shell_config(*context, settings));
    if (!ended) fail_start("error while running wexo-ai application: " + ended.error());
    return *ended;
}

}  // namespace wexo
