#pragma once

// The worker threads that run command bodies.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wexo::shell {

// A fixed set of worker threads running detached tasks in the order they were queued.
// Destruction lets the running tasks finish, drops the queued ones and joins the threads.
class WorkerPool {
  public:
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void spawn(std::function<void()> task);

    // The number of threads for this process: one a core it may run on, at least two.
    static std::size_t default_size();

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace wexo::shell
