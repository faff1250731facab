#include <cstring>
#include <iostream>
#include <thread>

#include "platform/audio/pulse_endpoints.h"
#include "windows_audio/windows_audio.h"

namespace wexo {

using platform::audio::audio_failure;
using platform::audio::AudioResult;
using platform::audio::AudioStatus;

namespace {

bool finished(const std::future<void>& outcome) {
    return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The system's default reservation for a plain thread.
constexpr std::size_t kThreadStack = 2 * 1024 * 1024;

// Runs a body on a plain thread of its own; the future holds how it ended.
AudioResult<RecordingThread> spawn(std::function<void()> body) {
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(body));
    std::future<void> outcome = task->get_future();
    auto thread = platform::StackThread::start(kThreadStack, [task] { (*task)(); });
    if (!thread) {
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
        std::lock_guard guard(recording_flag_->lock);
        if (recording_flag_->value) return audio_failure(platform::audio::kInvalidArg);
        recording_flag_->value = true;
    }
    auto clear_flag = [&] {
        std::lock_guard guard(recording_flag_->lock);
        recording_flag_->value = false;
    };

    auto setup = std::make_shared<SetupReport>();
    auto started = spawn([path = std::move(output_path), flag = recording_flag_, devices = devices_,
                          setup]() mutable {
        run_recording_thread(std::move(path), std::move(flag), std::move(devices), setup);
    });
    if (!started) {
        clear_flag();
        return unexpected(started.error());
    }

    const auto outcome = setup->wait_for(timings_.setup_limit);
    if (!outcome || !*outcome) {
        // The thread sees the cleared flag at its first pass if it is still setting up.
        clear_flag();
        if (outcome) started->thread.join();
        return outcome ? *outcome : audio_failure(platform::audio::kTimeout);
    }

    std::lock_guard guard(thread_handle_->lock);
    thread_handle_->thread = std::move(*started);
    return Ok{};
}

AudioStatus DesktopAudioRecorder::stop_capture() {
    std::cout << "🛑 Stopping recording..." << std::endl;
    {
        std::lock_guard guard(recording_flag_->lock);
        if (!recording_flag_->value) {
            std::cout << "⚠️ Recording already stopped" << std::endl;
            return Ok{};
        }
        recording_flag_->value = false;
    }
    std::this_thread::sleep_for(timings_.pause_after_clear);

    std::lock_guard guard(thread_handle_->lock);
    std::optional<RecordingThread> recording = std::move(thread_handle_->thread);
    thread_handle_->thread.reset();
    if (!recording) {
        std::cout << "✅ Recording stopped" << std::endl;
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
        std::cout << "✅ Recording stopped" << std::endl;
        return Ok{};
    }
    for (int poll = 0; poll < timings_.polls; ++poll) {
        if (finished(joiner->outcome)) {
            joiner->thread.join();
            std::cout << "✅ Recording stopped gracefully" << std::endl;
            return Ok{};
        }
        std::this_thread::sleep_for(timings_.poll_interval);
    }
    std::cout << "⚠️ Recording thread took too long, continuing anyway" << std::endl;
    joiner->thread.detach();
    std::cout << "✅ Recording stopped" << std::endl;
    return Ok{};
}

bool DesktopAudioRecorder::is_recording() {
    return recording_flag_->read();
}

PoisonLock<DesktopAudioRecorder>& global_recorder() {
    static PoisonLock<DesktopAudioRecorder> recorder(platform::audio::open_pulse_devices);
    return recorder;
}

}  // namespace wexo
