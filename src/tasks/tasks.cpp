/*
 * Carries out the task board's commands against the tasks table; every statement filters on or
 * sets the caller's user_id. Most commands run one parameterised statement through DatabasePool.
 * toggle_task_completion instead reads the row and then writes it, and update_task_positions runs
 * one statement per update. Returned rows are decoded by decode_task and shaped by task_response,
 * while deletions and position updates answer with a message. Deleting only sets is_deleted, which
 * get_tasks filters out. A database or decoding failure becomes a failure text naming the command.
 */
#include "tasks/tasks.h"

#include <chrono>

#include "records/responses.h"
#include "records/row_reader.h"
#include "records/task.h"

namespace wexo::tasks {
namespace {

// Passed to decode_one to turn a returned row into the task's JSON answer, the same pairing
// get_tasks applies row by row.
constexpr auto task_answer = answered<decode_task, task_response>;

// The system clock's current time, truncated to whole microseconds.
Timestamp now_utc() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

}  // namespace

CommandResult get_tasks(DatabasePool& db, const std::string& user_id) {
    // Tasks of equal position (every new task starts at 0) come newest first, so that the
    // order stays the same from one load to the next.
    auto rows = db.fetch_all(
        "SELECT * FROM tasks WHERE user_id = $1 AND is_deleted = false "
        "ORDER BY position ASC, id DESC",
        {Param::text(user_id)});
    // Query and decoding failures carry the same prefix.
    if (!rows) return failure("Failed to fetch tasks: " + rows.error());
    auto tasks = decode_rows(*rows, decode_task);
    if (!tasks) return failure("Failed to fetch tasks: " + tasks.error());
    // A board with no tasks answers an empty JSON array, not a failure.
    Json list = Json::array();
    for (const Task& task : *tasks) list.push_back(task_response(task));
    return list;
}

CommandResult create_task(DatabasePool& db, const std::string& user_id,
                          const CreateTaskRequest& request) {
    // Every new task starts at the top of its column.
    auto row = db.fetch_one(
        "INSERT INTO tasks (user_id, title, description, status, priority, duration_minutes, "
        "tags, due_date, position) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING *",
        {Param::text(user_id), Param::text(request.title), Param::text(request.description),
         Param::text(request.status), Param::text(request.priority),
         Param::int4(request.duration_minutes), Param::text_array(request.tags),
         Param::timestamptz(request.due_date), Param::int4(0)});
    if (!row) return failure("Failed to create task: " + row.error());
    // RETURNING * hands back the stored row, including whatever the database filled in, such as
    // the id.
    return decode_one(*row, task_answer, "Failed to create task: ");
}

CommandResult update_task(DatabasePool& db, const std::string& user_id,
                          const UpdateTaskRequest& request) {
    // COALESCE keeps a column's current value wherever its parameter is NULL, so only the fields
    // given change; updated_at is refreshed on every match.
    auto row = db.fetch_optional(
        "UPDATE tasks SET title = COALESCE($1, title), "
        "description = COALESCE($2, description), status = COALESCE($3, status), "
        "priority = COALESCE($4, priority), "
        "duration_minutes = COALESCE($5, duration_minutes), tags = COALESCE($6, tags), "
        "due_date = COALESCE($7, due_date), position = COALESCE($8, position), "
        "updated_at = CURRENT_TIMESTAMP WHERE id = $9 AND user_id = $10 RETURNING *",
        {Param::text(request.title), Param::text(request.description), Param::text(request.status),
         Param::text(request.priority), Param::int4(request.duration_minutes),
         Param::text_array(request.tags), Param::timestamptz(request.due_date),
         Param::int4(request.position), Param::int4(request.id), Param::text(user_id)});
    if (!row) return failure("Failed to update task: " + row.error());
    // No row means the id is unknown or belongs to another user; both cases get the same message.
    if (!*row) return failure("Task not found");
    return decode_one(**row, task_answer, "Failed to update task: ");
}

CommandResult delete_task(DatabasePool& db, std::int32_t task_id, const std::string& user_id) {
    auto changed = db.execute("UPDATE tasks SET is_deleted = true WHERE id = $1 AND user_id = $2",
                              {Param::int4(task_id), Param::text(user_id)});
    if (!changed) return failure("Failed to delete task: " + changed.error());
    // Zero changed rows means this user has no task with that id.
    if (*changed == 0) return failure("Task not found");
    return message_response("Task deleted successfully");
}

CommandResult toggle_task_completion(DatabasePool& db, std::int32_t task_id,
                                     const std::string& user_id) {
    auto row = db.fetch_optional("SELECT * FROM tasks WHERE id = $1 AND user_id = $2",
                                 {Param::int4(task_id), Param::text(user_id)});
    if (!row) return failure("Failed to fetch task: " + row.error());
    if (!*row) return failure("Task not found");
    auto task = decode_one(**row, decode_task, "Failed to fetch task: ");
    if (!task) return failure(task.error());

    // The completion time comes from our clock, not the database's.
    const std::optional<Timestamp> completed_at =
        task->completed_at ? std::nullopt : std::optional<Timestamp>(now_utc());
    auto changed = db.fetch_one(
        "UPDATE tasks SET completed_at = $1, updated_at = CURRENT_TIMESTAMP "
        "WHERE id = $2 AND user_id = $3 RETURNING *",
        {Param::timestamptz(completed_at), Param::int4(task_id), Param::text(user_id)});
    if (!changed) return failure("Failed to toggle task completion: " + changed.error());
    return decode_one(*changed, task_answer, "Failed to toggle task completion: ");
}

CommandResult update_task_positions(DatabasePool& db, const std::string& user_id,
                                    const std::vector<TaskPositionUpdate>& updates) {
    std::vector<std::vector<Param>> params;
    params.reserve(updates.size());
    // One parameter row per update, in the statement's placeholder order. user_id is repeated in
    // each row, so no update reaches another user's task.
    for (const TaskPositionUpdate& update : updates) {
        params.push_back({Param::int4(update.position), Param::text(update.status),
                          Param::int4(update.id), Param::text(user_id)});
    }
    // Each element commits on its own: the elements before a failing one stay applied.
    auto applied = db.execute_each(
        "UPDATE tasks SET position = $1, status = $2, updated_at = CURRENT_TIMESTAMP "
        "WHERE id = $3 AND user_id = $4",
        params);
    if (!applied) return failure("Failed to update task position: " + applied.error());
    return message_response("Task positions updated successfully");
}

CommandResult clear_column_tasks(DatabasePool& db, const std::string& user_id,
                                 const std::string& status) {
    auto changed =
        db.execute("UPDATE tasks SET is_deleted = true WHERE user_id = $1 AND status = $2",
                   {Param::text(user_id), Param::text(status)});
    if (!changed) return failure("Failed to clear tasks: " + changed.error());
    // Clearing an empty column also succeeds: unlike delete_task, the changed-row count is not
    // checked.
    return message_response("Tasks cleared successfully");
}

}  // namespace wexo::tasks
