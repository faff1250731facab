#include <unistd.h>

#include <iostream>
#include <string>
#include <string_view>

#include "database/database.h"
#include "lib/context_thread.h"
#include "lib/dispatch.h"
#include "lib/lib.h"
#include "platform/shell/assets.h"
#include "platform/shell/builder.h"
#include "platform/shell/mic_recorder_plugin.h"
#include "platform/shell/opener_plugin.h"
#include "settings/settings.h"
#include "shell_context/grants.h"
#include "shell_context/operations.h"
#include "shell_context/shell_context.h"

namespace wexo {

namespace {

[[noreturn]] void fail_start(const std::string& line) {
    std::cerr << line << '\n';
    std::cout.flush();
    std::cerr.flush();
    _exit(101);
}

shell::Config shell_config(const ShellContext& context) {
    return {context.identity,
            context.windows,
            [](std::string_view path) { return shell::find_asset(path); },
            [](std::string_view command, std::string_view window, bool own_page) {
                auto operation = ops::shell_operation(command);
                return own_page && operation && is_allowed(window, *operation);
            },
            context.icon,
            {settings().agent_base_url, settings().agent_api_key, settings().github_api_base_url}};
}

bool wants_automation(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation") return true;
    }
    return false;
}

}  // namespace

Status<> setup_hook(shell::AppHandle& app) {
    auto pool = init_database();
    if (!pool) {
        std::cerr << "Failed to initialize database: " << pool.error() << std::endl;
        return failure("Database initialization failed: " + pool.error());
    }
    app.state().manage<DatabasePool>(std::move(*pool));
    return Ok{};
}

int run(int argc, char** argv) {
    shell::Builder builder;
    builder
        .plugin(
            shell::opener_plugin(true, [](std::string_view url) { return allowed_to_open(url); }))
        .plugin(shell::mic_recorder_plugin())
        .setup(setup_hook)
        .invoke_handler(dispatch_command)
        .automation(wants_automation(argc, argv));

    auto context = build_on_context_thread();
    if (!context) {
        fail_start("The generated shell context failed during its creation: " + context.error());
    }
    auto ended = builder.run(shell_config(*context));
    if (!ended) fail_start("error while running wexo-ai application: " + ended.error());
    return *ended;
}

}  // namespace wexo
