#pragma once

// The desktop recorder: start, stop, pause and resume.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "common/result.h"
#include "platform/audio/audio_device.h"
#include "platform/stack_thread.h"
#include "windows_audio/capture_loop.h"

namespace wexo {

// A running recording thread: its joinable handle and the outcome it ends with. Released
// without a join, the thread goes on unobserved until it ends by itself.
struct RecordingThread {
    platform::StackThread thread;
    std::future<void> outcome;
};

struct ThreadHandle {
    std::mutex lock;
    std::optional<RecordingThread> thread;
};

// Time limits of a start and a stop.
struct RecorderTimings {
    std::chrono::milliseconds setup_limit{6000};
    std::chrono::milliseconds pause_after_clear{100};
    std::chrono::milliseconds poll_interval{100};
    int polls = 20;
};

class DesktopAudioRecorder {
  public:
    explicit DesktopAudioRecorder(platform::audio::DeviceEnumeratorFactory devices,
                                  RecorderTimings timings = {});

    // Starts a recording thread on the path and waits for its set-up: both streams running and
    // the file created, or its failure.
    platform::audio::AudioStatus start_capture(std::string output_path);
    // Clears the flag and waits a bounded time for the recording thread; always succeeds.
    platform::audio::AudioStatus stop_capture();
    // While paused the recording thread writes nothing; a resume goes on in the same file. Both
    // succeed whatever the pause was, and fail only when no recording is marked as running.
    platform::audio::AudioStatus pause_capture();
    platform::audio::AudioStatus resume_capture();
    bool is_recording();
    // The path given to the start of the recording marked as running, or none when idle.
    std::optional<std::string> recording_path();

  private:
    platform::audio::AudioStatus set_paused(bool paused);

    std::shared_ptr<RecordingFlag> recording_flag_;
    std::shared_ptr<ThreadHandle> thread_handle_;
    // Kept beside the flag so that a stop, a pause or a resume can name the file it means.
    std::optional<std::string> output_path_;
    platform::audio::DeviceEnumeratorFactory devices_;
    RecorderTimings timings_;
};

inline constexpr const char* kPoisonedLockText = "poisoned lock: another task failed inside";

// A lock that remembers a holder which ended abnormally (by an exception) while holding it; every
// later holder is refused.
template <class T>
class PoisonLock {
  public:
    template <class... Args>
    explicit PoisonLock(Args&&... args) : value_(std::forward<Args>(args)...) {}

    template <class F>
    Result<std::invoke_result_t<F, T&>> with(F&& body) {
        std::lock_guard guard(mutex_);
        if (poisoned_) return failure(kPoisonedLockText);
        try {
            return std::forward<F>(body)(value_);
        } catch (...) {
            poisoned_ = true;
            throw;
        }
    }

  private:
    std::mutex mutex_;
    bool poisoned_ = false;
    T value_;
};

// The process-wide recorder, made on first use, on the sound server's default endpoints.
PoisonLock<DesktopAudioRecorder>& global_recorder();

}  // namespace wexo
