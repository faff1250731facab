#include "platform/shell/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace wexo::shell {

WorkerPool::WorkerPool(std::size_t threads) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void WorkerPool::spawn(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

std::size_t WorkerPool::default_size() {
    // The CPUs this process may run on, not all the machine's: a program confined to two cores
    // runs as one on two cores.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? CPU_COUNT(&allowed)
                          : static_cast<int>(std::thread::hardware_concurrency());
    return std::max<std::size_t>(2, static_cast<std::size_t>(std::max(cores, 0)));
}

void WorkerPool::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // A task that throws has a programming error; it must not take the worker with it.
        try {
            task();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "worker task failed: %s\n", error.what());
        }
    }
}

}  // namespace wexo::shell
