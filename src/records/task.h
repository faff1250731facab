#pragma once

// The task record, read from its row and answered as JSON.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "database/database.h"

namespace wexo {

// A row of `tasks`.
struct Task {
    std::int32_t id = 0;
    std::string user_id;
    std::string title;
    std::optional<std::string> description;
    std::string status;
    std::optional<std::string> priority;
    std::optional<std::int32_t> duration_minutes;
    std::optional<std::vector<std::string>> tags;
    std::optional<Timestamp> due_date;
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
