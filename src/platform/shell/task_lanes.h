#pragma once

// The worker threads of the command tasks, in lanes.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/worker_pool.h"

namespace wexo::shell {

// A lane of its own for one kind of task, with its number of threads.
struct LaneSize {
    std::string name;
    std::size_t threads;
};

// Worker threads in lanes: each lane runs its tasks on threads of its own, in the order they
// were queued there, so that tasks which wait long in one lane never hold another lane's. A
// task for a lane that is not named runs in the general lane.
class TaskLanes {
  public:
    TaskLanes(std::size_t general_threads, const std::vector<LaneSize>& lanes);

    void spawn(std::string_view lane, std::function<void()> task);

  private:
    WorkerPool general_;
    std::map<std::string, std::unique_ptr<WorkerPool>, std::less<>> lanes_;
};

}  // namespace wexo::shell
