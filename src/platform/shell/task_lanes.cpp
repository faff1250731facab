/*
 * Keeps one worker pool per named lane plus a general pool. spawn looks the lane up without
 * building a string and falls back to the general pool for any unknown name.
 */
#include "platform/shell/task_lanes.h"

namespace wexo::shell {

TaskLanes::TaskLanes(std::size_t general_threads, const std::vector<LaneSize>& lanes)
    : general_(general_threads) {
    for (const LaneSize& lane : lanes) {
        lanes_.emplace(lane.name, std::make_unique<WorkerPool>(lane.threads));
    }
}

void TaskLanes::spawn(std::string_view lane, std::function<void()> task) {
    auto found = lanes_.find(lane);
    (found == lanes_.end() ? general_ : *found->second).spawn(std::move(task));
}

}  // namespace wexo::shell
