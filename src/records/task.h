#pragma once

// The task record, read from its row and answered as JSON.

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "database/database.h"
#include "requests/requests.h"

namespace wexo {

// A row of `tasks`: the details a page gave, its owner and what the store keeps of it.
struct Task : TaskDetails {
    std::int32_t id = 0;
    std::string user_id;
    std::optional<Timestamp> completed_at;
    bool is_deleted = false;
    std::int32_t position = 0;
    Timestamp created_at;
    Timestamp updated_at;
};

Result<Task> decode_task(const Row& row);

// TaskResponse: the task without its owner and its deletion flag.
Json task_response(const Task& task);

}  // namespace wexo
