#pragma once

// The commands of a user's notes.

#include <cstdint>
#include <string>

#include "common/command_result.h"
#include "database/database.h"
#include "requests/requests.h"

namespace wexo::notes {

CommandResult get_note(DatabasePool& db, std::int32_t note_id, const std::string& user_id);
CommandResult get_notes(DatabasePool& db, const std::string& user_id);
CommandResult create_note(DatabasePool& db, const std::string& user_id,
                          const CreateNoteRequest& request);
CommandResult update_note(DatabasePool& db, const std::string& user_id,
                          const UpdateNoteRequest& request);
CommandResult delete_note(DatabasePool& db, std::int32_t note_id, const std::string& user_id);
CommandResult toggle_favorite(DatabasePool& db, std::int32_t note_id, const std::string& user_id);

}  // namespace wexo::notes
