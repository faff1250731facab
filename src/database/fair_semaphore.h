#pragma once

// A counting semaphore that serves its waiters in arrival order.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>

namespace wexo {

// A counting semaphore that grants permits strictly in the order they were asked for.
class FairSemaphore {
  public:
    explicit FairSemaphore(std::size_t permits) : free_(permits) {}

    // False when no permit came before the deadline.
    bool acquire(std::chrono::steady_clock::time_point deadline);
    void release();

  private:
    struct Waiter {
        std::condition_variable ready;
        bool granted = false;
    };

    std::mutex mutex_;
    std::size_t free_;
    std::list<Waiter> waiters_;
};

}  // namespace wexo
