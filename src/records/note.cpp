/*
 * Decodes a notes row into a Note and renders a Note as the JSON a page receives. decode_note
 * reads the columns in the record's order through a RowReader, so a failing column leaves the rest
 * unread and the result carries that column's error. note_response writes ten keys and leaves out
 * the owner, is_deleted and deleted_at.
 */
#include "records/note.h"

#include "records/json_values.h"
#include "records/row_reader.h"
#include "records/time_text.h"

namespace wexo {

Result<Note> decode_note(const Row& row) {
    Note note;
    RowReader reader(row);
    reader.read(note.id, &Row::int4, "id");
    reader.read(note.user_id, &Row::text, "user_id");
    reader.read(note.title, &Row::text, "title");
    reader.read(note.content, &Row::optional_text, "content");
    reader.read(note.tags, &Row::optional_text_array, "tags");
    reader.read(note.is_favorite, &Row::boolean, "is_favorite");
    reader.read(note.is_archived, &Row::boolean, "is_archived");
    reader.read(note.is_deleted, &Row::boolean, "is_deleted");
    reader.read(note.color, &Row::optional_text, "color");
    reader.read(note.reminder_at, &Row::optional_timestamptz, "reminder_at");
    reader.read(note.created_at, &Row::timestamptz, "created_at");
    reader.read(note.updated_at, &Row::timestamptz, "updated_at");
    reader.read(note.deleted_at, &Row::optional_timestamptz, "deleted_at");
    // Fails with the first failing column's text; otherwise returns the filled note.
    return reader.finish(std::move(note));
}

Json note_response(const Note& note) {
    Json json = Json::object();
    // Room for the ten keys at once: a list of notes writes thousands of these.
    json.get_ref<Json::object_t&>().reserve(10);
    json["id"] = note.id;
    json["title"] = note.title;
    // Content, tags and color are null when absent, and reminder_at is either null or a time_text
    // string.
    json["content"] = optional_json(note.content);
    json["tags"] = optional_json(note.tags);
    json["is_favorite"] = note.is_favorite;
    json["is_archived"] = note.is_archived;
    json["color"] = optional_json(note.color);
    json["reminder_at"] = optional_time_json(note.reminder_at);
    json["created_at"] = time_text(note.created_at);
    json["updated_at"] = time_text(note.updated_at);
    return json;
}

}  // namespace wexo
