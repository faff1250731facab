/*
 * Turns the page's recording commands into calls on the recorder from global_recorder(), each made
 * under its lock through with_recorder. with_recorder also turns a refused lock or an escaping
 * exception into a failed result. Stop, pause and resume first check through refuse_other_file
 * that a named file is the one recording. Reading a recorded file goes through read_whole_file,
 * and the bytes are base64-encoded for the page.
 */
#include "lib/recording_commands.h"

#include <iostream>
#include <new>
#include <vector>

#include "common/base64.h"
#include "common/diagnostic_line.h"
#include "platform/os_error.h"
#include "platform/regular_file.h"
#include "windows_audio/failure_text.h"
#include "windows_audio/windows_audio.h"

namespace wexo {

namespace {

// A command result formed under the recorder lock; a poisoned lock refuses the call. A call that
// fails abnormally has poisoned the lock on its way out and is answered with its cause, so that
// its task ends without taking the process down.
template <class F>
CommandResult with_recorder(F&& body) {
    try {
        // A refusal from with comes back as an error, and the body's own CommandResult comes back
        // as the value.
        auto result = global_recorder().with(std::forward<F>(body));
        if (!result) return failure(std::move(result).error());
        return std::move(result).value();
    } catch (const std::exception& abnormal) {
        return failure(abnormal.what());
    }
}

// The answer of a pause or a resume: its text, or the recorder's failure after the prefix.
CommandResult answer_pause(const platform::audio::AudioStatus& outcome, std::string_view prefix,
                           std::string_view answer) {
    // For example, a failed pause answers "Failed to pause recording: " followed by the recorder's
    // failure text.
    if (!outcome) return failure(std::string(prefix) + failure_text(outcome.error()));
    return Json(answer);
}

// The refusal of an action that names a file other than the one recording; the recording goes on.
std::optional<CommandResult> refuse_other_file(DesktopAudioRecorder& recorder,
                                               const std::optional<std::string>& named,
                                               std::string_view action, std::string_view prefix) {
    // An action that names no file is never refused here.
    if (!named) return std::nullopt;
    const auto held = recorder.recording_path();
    // If nothing is recording or the paths match, the action goes on. Only a different held path
    // is refused, and only with a message, so the running capture is left untouched.
    if (!held || *held == *named) return std::nullopt;
    print_line(std::cerr, "⚠️ ", action, " refused: ", *named,
               " is not the file being recorded, which goes on: ", *held);
    return failure(std::string(prefix) + "another file is being recorded");
}

}  // namespace

CommandResult start_desktop_recording(const std::string& output_path) {
    print_line(std::cout, "📝 Received desktop recording request");
    print_line(std::cout, "📁 Output path: ", output_path);
    // A path holding a NUL is refused before the recorder lock is taken.
    if (platform::holds_nul(output_path)) {
        return failure(std::string("Failed to start recording: ") + platform::kNulInPathText);
    }
    return with_recorder([&](DesktopAudioRecorder& recorder) -> CommandResult {
        if (auto started = recorder.start_capture(output_path); !started) {
            return failure("Failed to start recording: " + failure_text(started.error()));
        }
        return Json("Desktop recording started");
    });
}

CommandResult stop_desktop_recording(const std::optional<std::string>& output_path) {
    print_line(std::cout, "⏹️ Received stop desktop recording request");
    return with_recorder([&](DesktopAudioRecorder& recorder) -> CommandResult {
        if (auto refused =
                refuse_other_file(recorder, output_path, "Stop", "Failed to stop recording: ")) {
            return *refused;
        }
        (void)recorder.stop_capture();
        return Json("Recording stopped successfully");
    });
}

CommandResult pause_desktop_recording(const std::optional<std::string>& output_path) {
    print_line(std::cout, "⏸️ Received pause desktop recording request");
    return with_recorder([&](DesktopAudioRecorder& recorder) -> CommandResult {
        if (auto refused =
                refuse_other_file(recorder, output_path, "Pause", "Failed to pause recording: ")) {
            return *refused;
        }
        return answer_pause(recorder.pause_capture(),
                            "Failed to pause recording: ", "Recording paused");
    });
}

CommandResult resume_desktop_recording(const std::optional<std::string>& output_path) {
    print_line(std::cout, "▶️ Received resume desktop recording request");
    return with_recorder([&](DesktopAudioRecorder& recorder) -> CommandResult {
        if (auto refused = refuse_other_file(recorder, output_path, "Resume",
                                             "Failed to resume recording: ")) {
            return *refused;
        }
        return answer_pause(recorder.resume_capture(),
                            "Failed to resume recording: ", "Recording resumed");
    });
}

CommandResult is_recording() {
    return with_recorder([](DesktopAudioRecorder& recorder) -> CommandResult {
        return Json(recorder.is_recording());
    });
}

CommandResult get_recording_path() {
    return with_recorder([](DesktopAudioRecorder& recorder) -> CommandResult {
        auto path = recorder.recording_path();
        // When no recording path is held, the answer is JSON null rather than an empty string.
        return path ? Json(std::move(*path)) : Json(nullptr);
    });
}

Result<std::vector<unsigned char>> read_whole_file(const std::string& path) {
    if (platform::holds_nul(path)) return failure(platform::kNulInPathText);
    auto file = platform::open_regular_file(path);
    if (!file) return failure(platform::os_error_text(file.error()));
    std::vector<unsigned char> bytes;
    try {
        // Reserving the reported size lets a file whose size holds steady fill the buffer without
        // growing it.
        bytes.reserve(file->size());
        if (auto read = platform::read_to_end(*file, bytes); !read) {
            return failure(platform::os_error_text(read.error()));
        }
    } catch (const std::bad_alloc&) {
        return failure("out of memory");
    }
    return bytes;
}

CommandResult read_audio_file(const std::string& path) {
    print_line(std::cout, "📖 Reading audio file: ", path);
    auto bytes = read_whole_file(path);
    if (!bytes) return failure("Failed to read file: " + bytes.error());
    print_line(std::cout, "✅ File read: ", bytes->size(), " bytes");
    // The encoding takes about four characters for every three bytes, so 3000 bytes become 4000
    // characters.
    std::string text = base64_encode({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
    // The raw bytes are released before the answer is built, so they and their encoding are not
    // both held beyond this point.
    bytes->clear();
    bytes->shrink_to_fit();
    return Json(std::move(text));
}

}  // namespace wexo
