/*
 * Announces note events to every window. Each public command names its event and console line. The
 * shared helper prints that line, emits {noteTitle} to all windows, and answers null or the emit's
 * failure text.
 */
#include "lib/events.h"

#include <iostream>
#include <string_view>

#include "common/diagnostic_line.h"

namespace wexo {
namespace {

// Sends the event with {noteTitle} to every window.
CommandResult notify_all(shell::AppHandle& app, std::string_view event,
                         std::string_view announcement, const std::string& note_title) {
    print_line(std::cout, announcement, note_title);
    Json payload = {{"noteTitle", note_title}};
    // A failed emit returns before the success line is printed, so the console never shows success
    // for an event that did not go out.
    if (auto sent = app.emit_all(event, payload); !sent) {
        return failure("Failed to emit event: " + sent.error());
    }
    print_line(std::cout, "✅ Event emitted successfully");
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
