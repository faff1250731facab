/*
 * Runs the process-wide desktop recorder. start_capture marks the shared flag, spawns a recording
 * thread and waits for its set-up report. stop_capture clears the flag and waits a bounded time
 * for that thread through a separate joiner thread. Pause and resume only change the paused bit
 * under the flag's lock. The recording thread holds its own copy of the flag pointer, so the flag
 * outlives any wait that gives up on the thread.
 */
#include <cstring>
#include <iostream>
#include <thread>

#include "common/diagnostic_line.h"
#include "platform/audio/pulse_endpoints.h"
#include "windows_audio/windows_audio.h"

namespace wexo {

using platform::audio::audio_failure;
using platform::audio::AudioResult;
using platform::audio::AudioStatus;

namespace {

// A zero wait only asks whether the outcome is ready; it never blocks.
bool finished(const std::future<void>& outcome) {
    return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The system's default reservation for a plain thread.
constexpr std::size_t kThreadStack = 2 * 1024 * 1024;

// Runs a body on a plain thread of its own; the future holds how it ended.
AudioResult<RecordingThread> spawn(std::function<void()> body) {
    // The task sits in a shared pointer so that the lambda that runs it can be copied; its future
    // is taken before the thread starts.
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(body));
    std::future<void> outcome = task->get_future();
    auto thread = platform::StackThread::start(kThreadStack, [task] { (*task)(); });
    if (!thread) {
        // A thread that cannot start is reported as kNotEnoughMemory with the text of its error
        // code.
        return audio_failure(platform::audio::kNotEnoughMemory, std::strerror(thread.error()));
    }
    return RecordingThread{std::move(*thread), std::move(outcome)};
}

}  // namespace

DesktopAudioRecorder::DesktopAudioRecorder(platform::audio::DeviceEnumeratorFactory devices,
                                           RecorderTimings timings)
    : recording_flag_(std::make_shared<RecordingFlag>()),
      thread_handle_(std::make_shared<ThreadHandle>()),
      devices_(std::move(devices)),
      timings_(timings) {}

AudioStatus DesktopAudioRecorder::start_capture(std::string output_path) {
    {
        // Tests and sets under one lock, so a second start while recording fails with kInvalidArg.
        std::lock_guard guard(recording_flag_->lock);
        if (recording_flag_->value) return audio_failure(platform::audio::kInvalidArg);
        recording_flag_->value = true;
        recording_flag_->paused = false;
    }
    // Captures by reference and is used only before this call returns.
    auto clear_flag = [&] {
        std::lock_guard guard(recording_flag_->lock);
        recording_flag_->value = false;
    };

    auto setup = std::make_shared<SetupReport>();
    // The path is copied into the thread because output_path is moved into output_path_ on
    // success.
    auto started =
        spawn([path = output_path, flag = recording_flag_, devices = devices_, setup]() mutable {
            run_recording_thread(std::move(path), std::move(flag), std::move(devices), setup);
        });
    if (!started) {
        clear_flag();
        return unexpected(started.error());
    }

    // Waits up to setup_limit, 6000 ms by default; no outcome means the limit passed.
    const auto outcome = setup->wait_or_refuse(timings_.setup_limit);
    if (!outcome || !*outcome) {
        // A thread still setting up has been refused and ends without capturing.
        clear_flag();
        if (outcome) started->thread.join();
        // After a timeout the thread is not waited for and kTimeout is returned; a reported
        // failure is returned after the join.
        return outcome ? *outcome : audio_failure(platform::audio::kTimeout);
    }

    // The path and the thread are stored only after a successful set-up.
    output_path_ = std::move(output_path);
    std::lock_guard guard(thread_handle_->lock);
    thread_handle_->thread = std::move(*started);
    return Ok{};
}

AudioStatus DesktopAudioRecorder::stop_capture() {
    print_line(std::cout, "🛑 Stopping recording...");
    {
        std::lock_guard guard(recording_flag_->lock);
        if (!recording_flag_->value) {
            print_line(std::cout, "⚠️ Recording already stopped");
            return Ok{};
        }
        recording_flag_->value = false;
        recording_flag_->paused = false;
    }
    output_path_.reset();
    // Gives the recording thread pause_after_clear, 100 ms by default, to see the cleared flag
    // before its handle is taken.
    std::this_thread::sleep_for(timings_.pause_after_clear);

    std::lock_guard guard(thread_handle_->lock);
    // Taken out and emptied under the lock, so only one stop can own the thread.
    std::optional<RecordingThread> recording = std::move(thread_handle_->thread);
    thread_handle_->thread.reset();
    if (!recording) {
        print_line(std::cout, "✅ Recording stopped");
        return Ok{};
    }

    // The joiner waits for the recording thread without limit; the stop only polls the joiner.
    auto recording_thread = std::make_shared<RecordingThread>(std::move(*recording));
    auto joiner = spawn([recording_thread] {
        recording_thread->thread.join();
        recording_thread->outcome.get();
    });
    if (!joiner) {
        // Without a joiner the recording thread is left to end by itself, like one that
        // outlives the wait.
        print_line(std::cout, "✅ Recording stopped");
        return Ok{};
    }
    // With the defaults this polls 20 times at 100 ms, about two seconds in all.
    for (int poll = 0; poll < timings_.polls; ++poll) {
        if (finished(joiner->outcome)) {
            joiner->thread.join();
            print_line(std::cout, "✅ Recording stopped gracefully");
            return Ok{};
        }
        std::this_thread::sleep_for(timings_.poll_interval);
    }
    print_line(std::cout, "⚠️ Recording thread took too long, continuing anyway");
    // The joiner is detached rather than destroyed and keeps waiting on the recording thread in
    // the background.
    joiner->thread.detach();
    print_line(std::cout, "✅ Recording stopped");
    return Ok{};
}

AudioStatus DesktopAudioRecorder::pause_capture() {
    return set_paused(true);
}

AudioStatus DesktopAudioRecorder::resume_capture() {
    return set_paused(false);
}

AudioStatus DesktopAudioRecorder::set_paused(bool paused) {
    // Pause and resume both need a recording marked as running, checked under the same lock as the
    // change.
    std::lock_guard guard(recording_flag_->lock);
    if (!recording_flag_->value) return audio_failure(platform::audio::kInvalidArg);
    recording_flag_->paused = paused;
    return Ok{};
}

bool DesktopAudioRecorder::is_recording() {
    return recording_flag_->read();
}

std::optional<std::string> DesktopAudioRecorder::recording_path() {
    // The path is given only while the flag reads as recording.
    if (!is_recording()) return std::nullopt;
    return output_path_;
}

// Built once with open_pulse_devices as its device factory; release leaves the object owned by no
// pointer.
PoisonLock<DesktopAudioRecorder>& global_recorder() {
    // Never destroyed: a command task may still hold it while the process ends.
    static auto& recorder =
        *std::make_unique<PoisonLock<DesktopAudioRecorder>>(platform::audio::open_pulse_devices)
             .release();
    return recorder;
}

}  // namespace wexo
