/*
 * Decodes a tasks row into a Task and renders it as the JSON a page receives. The Task's title,
 * description, status, priority, duration, tags and due date come from TaskDetails. Columns are
 * read in order through a RowReader, which stops at the first failure and keeps its text as the
 * row's error. The response leaves out user_id and is_deleted.
 */
#include "records/task.h"

#include "records/json_values.h"
#include "records/row_reader.h"
#include "records/time_text.h"

namespace wexo {

Result<Task> decode_task(const Row& row) {
    Task task;
    RowReader reader(row);
    reader.read(task.id, &Row::int4, "id");
    reader.read(task.user_id, &Row::text, "user_id");
    reader.read(task.title, &Row::text, "title");
    reader.read(task.description, &Row::optional_text, "description");
    reader.read(task.status, &Row::text, "status");
    reader.read(task.priority, &Row::optional_text, "priority");
    reader.read(task.duration_minutes, &Row::optional_int4, "duration_minutes");
    reader.read(task.tags, &Row::optional_text_array, "tags");
    reader.read(task.due_date, &Row::optional_timestamptz, "due_date");
    reader.read(task.completed_at, &Row::optional_timestamptz, "completed_at");
    reader.read(task.is_deleted, &Row::boolean, "is_deleted");
    reader.read(task.position, &Row::int4, "position");
    reader.read(task.created_at, &Row::timestamptz, "created_at");
    reader.read(task.updated_at, &Row::timestamptz, "updated_at");
    // Returns the task, or the first column's failure.
    return reader.finish(std::move(task));
}

Json task_response(const Task& task) {
    Json json = Json::object();
    json["id"] = task.id;
    json["title"] = task.title;
    json["description"] = optional_json(task.description);
    json["status"] = task.status;
    json["priority"] = optional_json(task.priority);
    // Optional fields become null when absent, so every answer carries all twelve keys.
    json["duration_minutes"] = optional_json(task.duration_minutes);
    json["tags"] = optional_json(task.tags);
    json["due_date"] = optional_time_json(task.due_date);
    json["completed_at"] = optional_time_json(task.completed_at);
    json["position"] = task.position;
    json["created_at"] = time_text(task.created_at);
    json["updated_at"] = time_text(task.updated_at);
    return json;
}

}  // namespace wexo
