#include "tasks/tasks.h"

namespace wexo::tasks {

CommandResult get_tasks(DatabasePool&, const std::string&, const std::string&) {
    return failure("Command get_tasks is not built yet");
}

CommandResult create_task(DatabasePool&, const std::string&, const std::string&, const CreateTaskRequest&) {
    return failure("Command create_task is not built yet");
}

CommandResult update_task(DatabasePool&, const std::string&, const std::string&, const UpdateTaskRequest&) {
    return failure("Command update_task is not built yet");
}

CommandResult delete_task(DatabasePool&, const std::string&, std::int32_t, const std::string&) {
    return failure("Command delete_task is not built yet");
}

CommandResult toggle_task_completion(DatabasePool&, const std::string&, std::int32_t, const std::string&) {
    return failure("Command toggle_task_completion is not built yet");
}

CommandResult update_task_positions(DatabasePool&, const std::string&, const std::string&, const std::vector<TaskPositionUpdate>&) {
    return failure("Command update_task_positions is not built yet");
}

CommandResult clear_column_tasks(DatabasePool&, const std::string&, const std::string&, const std::string&) {
    return failure("Command clear_column_tasks is not built yet");
}

}  // namespace wexo::tasks
