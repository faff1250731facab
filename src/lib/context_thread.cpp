#include "lib/context_thread.h"

#include <pthread.h>
#include <unistd.h>

#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "common/diagnostic_line.h"
#include "platform/os_error.h"
#include "platform/stack_thread.h"

namespace wexo {

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

}  // namespace

Result<ShellContext> build_on_context_thread(const std::function<Result<ShellContext>()>& build) {
    std::optional<Result<ShellContext>> context;
    auto thread = platform::StackThread::start(kContextThreadStack, [&] {
        // Named from inside, so the name is in place before the build runs.
        pthread_setname_np(pthread_self(), "shell-context");
        try {
            context = build();
        } catch (const std::exception& error) {
            context = failure(error.what());
        }
    });
    if (!thread) {
        print_line(std::cerr, "unable to create thread with 8MiB stack: ",
                   platform::os_error_text(thread.error()));
        _exit(101);
    }
    thread->join();
    return std::move(*context);
}

}  // namespace wexo
