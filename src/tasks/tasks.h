/*
 * Declares the task board commands. Each takes the database pool and the user whose tasks it reads
 * or changes, and returns a CommandResult holding either the JSON answer or a failure text.
 */
#pragma once

// The commands of a user's task board.

#include <cstdint>
#include <string>
#include <vector>

#include "common/command_result.h"
#include "database/database.h"
#include "requests/requests.h"

namespace wexo::tasks {

CommandResult get_tasks(DatabasePool& db, const std::string& user_id);
CommandResult create_task(DatabasePool& db, const std::string& user_id,
                          const CreateTaskRequest& request);
CommandResult update_task(DatabasePool& db, const std::string& user_id,
                          const UpdateTaskRequest& request);
// Unlike the other commands, the task id comes before the user id.
CommandResult delete_task(DatabasePool& db, std::int32_t task_id, const std::string& user_id);
CommandResult toggle_task_completion(DatabasePool& db, std::int32_t task_id,
                                     const std::string& user_id);
CommandResult update_task_positions(DatabasePool& db, const std::string& user_id,
                                    const std::vector<TaskPositionUpdate>& updates);
CommandResult clear_column_tasks(DatabasePool& db, const std::string& user_id,
                                 const std::string& status);

}  // namespace wexo::tasks
