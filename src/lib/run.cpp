#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "database/database.h"
#include "lib/dispatch.h"
#include "lib/lib.h"
#include "platform/shell/assets.h"
#include "platform/shell/builder.h"
#include "platform/shell/mic_recorder_plugin.h"
#include "platform/shell/opener_plugin.h"
#include "shell_context/grants.h"
#include "shell_context/operations.h"
#include "shell_context/shell_context.h"

namespace wexo {

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

[[noreturn]] void fail_start(const std::string& line) {
    std::cerr << line << '\n';
    std::cout.flush();
    std::cerr.flush();
    _exit(101);
}

void* build_context(void* slot) {
    auto& context = *static_cast<std::optional<Result<ShellContext>>*>(slot);
    try {
        context = build_shell_context();
    } catch (const std::exception& error) {
        context = failure(error.what());
    }
    return nullptr;
}

// The context is built on a thread of its own with an explicit 8 MiB stack.
Result<ShellContext> build_context_on_its_thread() {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kContextThreadStack);
    std::optional<Result<ShellContext>> context;
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, build_context, &context);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        fail_start("unable to create thread with 8MiB stack: " + std::string(std::strerror(error)) +
                   " (os error " + std::to_string(error) + ")");
    }
    pthread_setname_np(thread, "shell-context");
    pthread_join(thread, nullptr);
    return std::move(*context);
}

shell::Config shell_config(const ShellContext& context) {
    return {context.identity, context.windows,
            [](std::string_view path) { return shell::find_asset(path); },
            [](std::string_view command, std::string_view window, bool own_page) {
                auto operation = ops::shell_operation(command);
                return own_page && operation && is_allowed(window, *operation);
            },
            context.icon};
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

    auto context = build_context_on_its_thread();
    if (!context) {
        fail_start("The generated shell context failed during its creation: " + context.error());
    }
    auto ended = builder.run(shell_config(*context));
    if (!ended) fail_start("error while running wexo-ai application: " + ended.error());
    return *ended;
}

}  // namespace wexo
