#include "notes/notes.h"

namespace wexo::notes {

CommandResult get_note(DatabasePool&, const std::string&, std::int32_t, const std::string&) {
    return failure("Command get_note is not built yet");
}

CommandResult get_notes(DatabasePool&, const std::string&, const std::string&) {
    return failure("Command get_notes is not built yet");
}

CommandResult create_note(DatabasePool&, const std::string&, const std::string&, const CreateNoteRequest&) {
    return failure("Command create_note is not built yet");
}

CommandResult update_note(DatabasePool&, const std::string&, const std::string&, const UpdateNoteRequest&) {
    return failure("Command update_note is not built yet");
}

CommandResult delete_note(DatabasePool&, const std::string&, std::int32_t, const std::string&) {
    return failure("Command delete_note is not built yet");
}

CommandResult toggle_favorite(DatabasePool&, const std::string&, std::int32_t, const std::string&) {
    return failure("Command toggle_favorite is not built yet");
}

}  // namespace wexo::notes
