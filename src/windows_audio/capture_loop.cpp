/*
 * Runs one recording. It opens the desktop and microphone capture streams, reports to the waiting
 * start whether set-up worked, and then loops until the shared flag is cleared, mixing both
 * streams into one MP3 file. Each pass reads from both streams into their buffers and drops both
 * buffers while paused. It pads a stream that has delivered nothing for over a second with zeros,
 * mixes the samples paired by index, and hands the mix to the encoder. SetupReport ties the thread
 * to its starter: a start that gave up refuses the thread, which then returns without capturing.
 * Every outcome, an exception included, is printed and passed to report, where only the first one
 * counts.
 */
#include "windows_audio/capture_loop.h"

#include <algorithm>
#include <iostream>
#include <thread>

#include "windows_audio/capture_streams.h"
#include "windows_audio/diagnostics.h"
#include "windows_audio/failure_text.h"
#include "windows_audio/mp3_output.h"

namespace wexo {

using platform::audio::AudioStatus;

namespace {

// The sleep before each pass's reads.
constexpr std::chrono::milliseconds kPassPause{5};
// How long, in seconds, one stream may run ahead unpaired before the other is padded; see
// backlog_limit.
constexpr std::uint32_t kBacklogSeconds = 1;

// Must be called inside a catch handler. The bare throw rethrows the exception being handled so
// its kind can be told, and with none active it would call std::terminate. A std::exception keeps
// its message; anything else gets none.
platform::audio::AudioFailure abnormal_end() {
    try {
        throw;
    } catch (const std::exception& abnormal) {
        return {platform::audio::kUnexpected, abnormal.what()};
    } catch (...) {
        return {platform::audio::kUnexpected, {}};
    }
}

// A failure gets its line before the waiting start hears of it.
void report_outcome(AudioStatus& outcome, SetupReport& setup) {
    if (!outcome) print_line(std::cerr, "❌ Recording error: ", failure_text(outcome.error()));
    setup.report(std::move(outcome));
}

}  // namespace

bool RecordingFlag::read() {
    std::lock_guard guard(lock);
    return value;
}

RecordingFlag::State RecordingFlag::read_state() {
    std::lock_guard guard(lock);
    // Both fields are read under one lock, so the pass sees a matching pair.
    return {value, paused};
}

bool SetupReport::report(AudioStatus outcome) {
    {
        std::lock_guard guard(lock_);
        // Once refused, even a first report is turned down, which tells the thread to stop.
        if (refused_) return false;
        // A second report keeps the first outcome but still counts as accepted.
        if (outcome_) return true;
        outcome_ = std::move(outcome);
    }
    reported_.notify_all();
    return true;
}

std::optional<AudioStatus> SetupReport::wait_or_refuse(std::chrono::milliseconds limit) {
    std::unique_lock guard(lock_);
    // The predicate guards against spurious wake-ups. On timeout, refused_ is set under the same
    // lock, so no report can land between the timeout and the refusal.
    if (!reported_.wait_for(guard, limit, [&] { return outcome_.has_value(); })) refused_ = true;
    return outcome_;
}

bool SetupReport::refused() {
    std::lock_guard guard(lock_);
    return refused_;
}

std::int16_t mix_sample(std::int16_t mic, std::int16_t desktop) {
    // The mic is weighted 0.8 and the desktop 0.7, and each product is truncated toward zero.
    // Example: 1000 and 1000 give 800 + 700 = 1500. Two full-scale inputs of 32767 give 26213 +
    // 22936 = 49149, which is clamped to 32767.
    const std::int32_t sum = std::int32_t{mic} * 8 / 10 + std::int32_t{desktop} * 7 / 10;
    if (sum >= 32767) return 32767;
    if (sum < -32767) return -32768;
    return static_cast<std::int16_t>(sum);
}

void mix_pairs(std::vector<std::int16_t>& desktop_buffer, std::vector<std::int16_t>& mic_buffer,
               std::vector<std::int16_t>& mixed_buffer) {
    // Only as many samples as both buffers hold are mixed. The longer buffer's surplus waits for
    // the next pass, keeping the streams aligned by index.
    const std::size_t pairs = std::min(desktop_buffer.size(), mic_buffer.size());
    if (pairs == 0) return;
    for (std::size_t i = 0; i < pairs; ++i) {
        mixed_buffer.push_back(mix_sample(mic_buffer[i], desktop_buffer[i]));
    }
    desktop_buffer.erase(desktop_buffer.begin(), desktop_buffer.begin() + static_cast<long>(pairs));
    mic_buffer.erase(mic_buffer.begin(), mic_buffer.begin() + static_cast<long>(pairs));
}

void pair_backlog_with_silence(std::vector<std::int16_t>& desktop_buffer,
                               std::vector<std::int16_t>& mic_buffer, std::size_t limit) {
    // Example at 48000 Hz stereo, with a limit of 96000: if desktop holds 96001 samples and mic
    // holds 10, mic grows to 96001 with zeros appended. The second check then resizes to the same
    // size and changes nothing.
    if (desktop_buffer.size() > limit) mic_buffer.resize(desktop_buffer.size(), 0);
    if (mic_buffer.size() > limit) desktop_buffer.resize(mic_buffer.size(), 0);
}

AudioStatus capture_loop(std::string output_path, std::shared_ptr<RecordingFlag> recording_flag,
                         const platform::audio::DeviceEnumeratorFactory& devices,
                         SetupReport& setup) {
    print_line(std::cout, "🎙️ Starting MIC + DESKTOP recording...");
    auto streams = open_capture_streams(devices);
    if (!streams) return unexpected(streams.error());
    CaptureStream& desktop = streams->desktop;
    CaptureStream& mic = streams->mic;

    // A refused thread makes no file, and one refused while making it leaves it as it is: it
    // never captures or writes, even when a later start sets the flag it shares.
    if (setup.refused()) return Ok{};
    auto output = open_mp3_output(output_path, desktop.sample_rate, desktop.channels);
    if (!output) return unexpected(output.error());
    std::vector<std::int16_t> mixed_buffer;
    mixed_buffer.reserve(output->chunk_size);
    std::vector<std::int16_t> desktop_buffer;
    std::vector<std::int16_t> mic_buffer;
    std::uint64_t desktop_frames = 0;
    std::uint64_t mic_frames = 0;
    // A count of samples, not frames: one second of interleaved samples, e.g. 48000 × 2 = 96000.
    const std::size_t backlog_limit =
        std::size_t{desktop.sample_rate} * desktop.channels * kBacklogSeconds;
    // Success is reported only once the file exists. False means the start gave up meanwhile, and
    // the thread ends quietly.
    if (!setup.report(Ok{})) return Ok{};

    print_line(std::cout, "🎬 Starting capture loop...");
    for (;;) {
        // Read once per pass, so the stop and pause seen here hold for the whole pass.
        const RecordingFlag::State state = recording_flag->read_state();
        if (!state.recording) break;
        std::this_thread::sleep_for(kPassPause);
        // A read failure ends the loop and becomes the thread's outcome.
        if (auto read = read_packet(desktop, desktop_buffer, desktop_frames); !read) return read;
        if (auto read = read_packet(mic, mic_buffer, mic_frames); !read) return read;
        // Paused, both streams are still drained, but nothing of them reaches the file.
        if (state.paused) {
            desktop_buffer.clear();
            mic_buffer.clear();
            continue;
        }
        pair_backlog_with_silence(desktop_buffer, mic_buffer, backlog_limit);
        mix_pairs(desktop_buffer, mic_buffer, mixed_buffer);
        // Whatever remains in mixed_buffer is handed to finish_mp3_output at stop; samples still
        // unpaired at stop are not written.
        if (auto encoded = encode_chunks(*output, mixed_buffer); !encoded) return encoded;
    }

    print_line(std::cout, "🛑 Stop signal received, exiting loop...");
    print_line(std::cout, "📊 Captured - Desktop: ", desktop_frames, " samples, Mic: ", mic_frames,
               " samples");
    // Order at stop: capture stops, the remaining mix is encoded and the file closed, then the
    // streams are released.
    if (auto stopped = stop_capture_streams(*streams); !stopped) return stopped;
    print_line(std::cout, "🎵 Finalizing MP3...");
    if (auto finished = finish_mp3_output(std::move(*output), mixed_buffer); !finished) {
        return finished;
    }
    release_capture_streams(*streams);
    return Ok{};
}

void run_recording_thread(std::string output_path, std::shared_ptr<RecordingFlag> recording_flag,
                          platform::audio::DeviceEnumeratorFactory devices,
                          std::shared_ptr<SetupReport> setup) {
    AudioStatus outcome = Ok{};
    // An abnormal end is reported like a failure, so that a start waiting for the set-up ends at
    // once; the joiner still gets the exception itself.
    try {
        outcome = capture_loop(std::move(output_path), std::move(recording_flag), devices, *setup);
    } catch (...) {
        outcome = unexpected(abnormal_end());
        report_outcome(outcome, *setup);
        // Rethrown after the report, so the joiner receives the original exception.
        throw;
    }
    report_outcome(outcome, *setup);
}

}  // namespace wexo
