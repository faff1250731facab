/*
 * Runs a shell-context build on a new pthread with an 8 MiB stack and blocks until it ends. The
 * Job on the caller's stack holds the build by reference and receives its result, and the caller
 * reads it only after pthread_join returns. An exception derived from std::exception becomes a
 * failed result; failing to create the thread ends the process.
 */
#include "lib/context_thread.h"

#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

namespace wexo {

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

struct Job {
    const std::function<Result<ShellContext>()>& build;
    std::optional<Result<ShellContext>> context;
};

void* run_job(void* data) {
    // Named from inside, so the name is in place before the build runs.
    pthread_setname_np(pthread_self(), "shell-context");
    auto& job = *static_cast<Job*>(data);
    try {
        job.context = job.build();
    } catch (const std::exception& error) {
        job.context = failure(error.what());
    }
    return nullptr;
}

}  // namespace

Result<ShellContext> build_on_context_thread(const std::function<Result<ShellContext>()>& build) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kContextThreadStack);
    Job job{build, std::nullopt};
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, run_job, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(error)
                  << " (os error " << error << ")" << std::endl;
        // _exit skips atexit handlers and stdio flushing; std::endl has already flushed the
        // message.
        _exit(101);
    }
    pthread_join(thread, nullptr);
    return std::move(*job.context);
}

}  // namespace wexo
