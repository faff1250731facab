/*
 * Carries out the notes commands on the DatabasePool, each as one parameterized statement limited
 * to the caller's user id, and turns the rows into JSON responses or failure texts. Reads leave
 * out notes whose is_deleted is set. Deleting sets that flag and deleted_at and leaves the row in
 * place. Statements that return at most one note go through one_note, which tells a failed
 * statement, a missing row and an undecodable row apart. create_note is the only command with a
 * deadline, and it is counted from when the call arrived.
 */
#include "notes/notes.h"

#include "records/note.h"
#include "records/responses.h"
#include "records/row_reader.h"

namespace wexo::notes {
namespace {

// The answer of a statement that returns at most one note: the note, "Note not found", or the
// command's prefix with the cause (a failed statement or a row that does not decode).
constexpr auto note_answer = answered<decode_note, note_response>;

// Checks run in a fixed order. A failed statement gets the prefix and its error, and an absent row
// gets a bare "Note not found". Only a row that is present reaches decode_one, which adds the
// prefix to any decode error.
CommandResult one_note(Result<std::optional<Row>> row, const std::string& prefix) {
    if (!row) return failure(prefix + row.error());
    if (!*row) return failure("Note not found");
    return decode_one(**row, note_answer, prefix);
}

}  // namespace

// Newest notes come first; one row that fails to decode fails the whole list.
CommandResult get_notes(DatabasePool& db, const std::string& user_id) {
    auto rows = db.fetch_all(
        "SELECT * FROM notes WHERE user_id = $1 AND is_deleted = false ORDER BY created_at DESC",
        {Param::text(user_id)});
    if (!rows) return failure("Failed to fetch notes: " + rows.error());
    auto notes = decode_rows(*rows, decode_note);
    if (!notes) return failure("Failed to fetch notes: " + notes.error());
    // The list starts as an empty array, so a user with no notes gets [] back.
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(notes->size());
    for (const Note& note : *notes) list.push_back(note_response(note));
    return list;
}

// A note of another user or one marked deleted gives "Note not found", the same as an id that does
// not exist.
CommandResult get_note(DatabasePool& db, std::int32_t note_id, const std::string& user_id) {
    return one_note(db.fetch_optional(
                        "SELECT * FROM notes WHERE id = $1 AND user_id = $2 AND is_deleted = false",
                        {Param::int4(note_id), Param::text(user_id)}),
                    "Failed to fetch note: ");
}

CommandResult create_note(DatabasePool& db, const std::string& user_id,
                          const CreateNoteRequest& request) {
    // Same as create_note_within with kCreateNoteBudget.
    return create_note_within(db, user_id, request, kCreateNoteBudget);
}

CommandResult create_note_within(DatabasePool& db, const std::string& user_id,
                                 const CreateNoteRequest& request,
                                 std::chrono::milliseconds budget) {
    // Counted from the call's arrival: a save that waited its turn never commits after its page
    // has stopped waiting for it.
    const auto deadline = CallArrival::current() + budget;
    // The deadline is passed to the database call. RETURNING * gives back the stored row, with the
    // columns the database fills in, for the response.
    auto row = db.fetch_one(
        "INSERT INTO notes (user_id, title, content, tags, color) VALUES ($1, $2, $3, $4, $5) "
        "RETURNING *",
        {Param::text(user_id), Param::text(request.title), Param::text(request.content),
         Param::text_array(request.tags), Param::text(request.color)},
        deadline);
    if (!row) return failure("Failed to create note: " + row.error());
    return decode_one(*row, note_answer, "Failed to create note: ");
}

// A parameter that is NULL leaves its column unchanged through COALESCE. Unlike the reads, this
// statement does not test is_deleted, so it also matches a note marked deleted.
CommandResult update_note(DatabasePool& db, const std::string& user_id,
                          const UpdateNoteRequest& request) {
    // The request's tags are read but never stored.
    return one_note(
        db.fetch_optional(
            "UPDATE notes SET title = COALESCE($1, title), "
            "content = COALESCE($2, content), "
            "is_favorite = COALESCE($3, is_favorite), "
            "is_archived = COALESCE($4, is_archived), "
            "color = COALESCE($5, color), "
            "updated_at = CURRENT_TIMESTAMP "
            "WHERE id = $6 AND user_id = $7 RETURNING *",
            {Param::text(request.title), Param::text(request.content),
             Param::boolean(request.is_favorite), Param::boolean(request.is_archived),
             Param::text(request.color), Param::int4(request.id), Param::text(user_id)}),
        "Failed to update note: ");
}

CommandResult delete_note(DatabasePool& db, std::int32_t note_id, const std::string& user_id) {
    // execute yields the count of changed rows; zero means no note with this id belongs to the
    // user.
    auto changed = db.execute(
        "UPDATE notes SET is_deleted = true, deleted_at = CURRENT_TIMESTAMP "
        "WHERE id = $1 AND user_id = $2",
        {Param::int4(note_id), Param::text(user_id)});
    if (!changed) return failure("Failed to delete note: " + changed.error());
    // A note already marked deleted still matches, so deleting it again succeeds and updates
    // deleted_at.
    if (*changed == 0) return failure("Note not found");
    return message_response("Note deleted successfully");
}

CommandResult toggle_favorite(DatabasePool& db, std::int32_t note_id, const std::string& user_id) {
    // The flip happens inside one statement, so two calls that arrive together each toggle once
    // with no read in between.
    return one_note(db.fetch_optional("UPDATE notes SET is_favorite = NOT is_favorite, "
                                      "updated_at = CURRENT_TIMESTAMP "
                                      "WHERE id = $1 AND user_id = $2 RETURNING *",
                                      {Param::int4(note_id), Param::text(user_id)}),
                    "Failed to toggle favorite: ");
}

}  // namespace wexo::notes
