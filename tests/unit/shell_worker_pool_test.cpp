#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/shell/main_loop.h"
#include "platform/shell/worker_pool.h"

namespace wexo::shell {
namespace {

TEST(WorkerPool, RunsTasksSideBySideOnItsThreads) {
    std::latch all_running(3);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    {
        WorkerPool pool(3);
        for (int i = 0; i < 3; ++i) {
            pool.spawn([&] {
                {
                    std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                }
                // Each task waits for the others: only three threads at once let this finish.
                all_running.arrive_and_wait();
            });
        }
        all_running.wait();
    }
    EXPECT_EQ(threads.size(), 3u);
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

TEST(WorkerPool, AThrowingTaskLeavesTheWorkerRunning) {
    std::atomic<int> done = 0;
    std::latch finished(1);
    {
        WorkerPool pool(1);
        pool.spawn([] { throw std::runtime_error("task failed"); });
        pool.spawn([&] {
            ++done;
            finished.count_down();
        });
        finished.wait();
    }
    EXPECT_EQ(done, 1);
}

TEST(MainLoopHandBack, AWorkersHandBackRunsOnTheLoopThreadEvenWhenNoLoopRuns) {
    // No loop owns the default context here, as before start-up or after the loop has ended.
    std::optional<std::thread::id> ran_on;
    std::thread worker([&] { run_on_main([&] { ran_on = std::this_thread::get_id(); }); });
    const std::thread::id worker_id = worker.get_id();
    worker.join();
    EXPECT_NE(ran_on, worker_id);
    while (!ran_on) g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace wexo::shell
