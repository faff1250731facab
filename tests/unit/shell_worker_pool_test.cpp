#include <glib.h>
#include <gtest/gtest.h>
#include <sched.h>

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

// Sized by the CPUs the process may run on, not the machine's: confined to one, it has its least.
TEST(WorkerPool, IsSizedByTheCoresTheProcessMayUse) {
    cpu_set_t given;
    ASSERT_EQ(sched_getaffinity(0, sizeof given, &given), 0);
    cpu_set_t first;
    CPU_ZERO(&first);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 1; ++cpu) {
        if (CPU_ISSET(cpu, &given)) {
            CPU_SET(cpu, &first);
            ++kept;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof first, &first), 0);
    const std::size_t confined = WorkerPool::default_size();
    ASSERT_EQ(sched_setaffinity(0, sizeof given, &given), 0);
    EXPECT_EQ(confined, 2u);
    EXPECT_EQ(WorkerPool::default_size(),
              std::max<std::size_t>(2, static_cast<std::size_t>(CPU_COUNT(&given))));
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
