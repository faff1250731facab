#include "lib/events.h"

#include <iostream>
#include <string_view>

namespace wexo {
namespace {

// Sends the event with {noteTitle} to every window; the lines go out whole so that
// concurrent commands do not interleave them.
CommandResult notify_all(shell::AppHandle& app, std::string_view event,
                         std::string_view announcement, const std::string& note_title) {
    std::cout << std::string(announcement) + note_title + "\n" << std::flush;
    Json payload = {{"noteTitle", note_title}};
    if (auto sent = app.emit_all(event, payload); !sent) {
        return failure("Failed to emit event: " + sent.error());
    }
    std::cout << "✅ Event emitted successfully\n" << std::flush;
    return Json(nullptr);
}

}  // namespace

CommandResult notify_note_created(shell::AppHandle& app, const std::string& note_title) {
    return notify_all(app, "note-created",
                      "📡 Emitting note-created event to all windows: ", note_title);
}

CommandResult notify_recording_started(shell::AppHandle& app, const std::string& note_title) {
    return notify_all(app, "recording-started",
                      "📡 Emitting recording-started event to all windows: ", note_title);
}

}  // namespace wexo
