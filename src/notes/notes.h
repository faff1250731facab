#pragma once

// The commands of a user's notes.

#include <chrono>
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

// How long after its call reached the program a new note may still be committed. The page stops
// waiting for a save after 40 s and saves again once it has looked for the note for 60 s without
// finding it: an insert cancelled before either commits nothing, so no late commit makes a second
// note. The wait for a connection (30 s at most) counts, which leaves the insert at least 5 s.
inline constexpr std::chrono::milliseconds kCreateNoteBudget = std::chrono::seconds(35);

// create_note with another budget.
CommandResult create_note_within(DatabasePool& db, const std::string& user_id,
                                 const CreateNoteRequest& request,
                                 std::chrono::milliseconds budget);
CommandResult update_note(DatabasePool& db, const std::string& user_id,
                          const UpdateNoteRequest& request);
CommandResult delete_note(DatabasePool& db, std::int32_t note_id, const std::string& user_id);
CommandResult toggle_favorite(DatabasePool& db, std::int32_t note_id, const std::string& user_id);

}  // namespace wexo::notes
