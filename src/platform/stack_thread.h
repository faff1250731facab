#pragma once

// A system thread with a chosen stack size.

#include <pthread.h>

#include <cstddef>
#include <functional>

#include "common/result.h"

namespace wexo::platform {

// A plain system thread with a chosen stack reservation. Released without a join, it is
// detached and goes on until it ends by itself.
class StackThread {
  public:
    // Fails with the system's error number when the thread cannot be made.
    static Result<StackThread, int> start(std::size_t stack_bytes, std::function<void()> body);

    StackThread(StackThread&& other) noexcept;
    StackThread& operator=(StackThread&& other) noexcept;
    StackThread(const StackThread&) = delete;
    StackThread& operator=(const StackThread&) = delete;
    ~StackThread();

    bool joinable() const { return joinable_; }
    void join();
    void detach();

  private:
    StackThread() = default;

    pthread_t thread_{};
    bool joinable_ = false;
};

}  // namespace wexo::platform
