#pragma once

// The note record, read from its row and answered as JSON.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "database/database.h"

namespace wexo {

// A row of `notes`.
struct Note {
    std::int32_t id = 0;
    std::string user_id;
    std::string title;
    std::optional<std::string> content;
    std::optional<std::vector<std::string>> tags;
    bool is_favorite = false;
    bool is_archived = false;
    bool is_deleted = false;
    std::optional<std::string> color;
    std::optional<Timestamp> reminder_at;
    Timestamp created_at;
    Timestamp updated_at;
    std::optional<Timestamp> deleted_at;
};

Result<Note> decode_note(const Row& row);

// NoteResponse: the note without its owner and its deletion state.
Json note_response(const Note& note);

}  // namespace wexo
