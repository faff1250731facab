#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"

namespace wexo {

// The recording flag: set by a start, cleared only by a stop, read by the recording thread;
// beside it the pause, which only a running recording takes.
struct RecordingFlag {
    struct State {
        bool recording;
        bool paused;
    };

    std::mutex lock;
    bool value = false;
    bool paused = false;

    bool read();
    State read_state();
};

// How the recording thread's set-up ended, for the start that waits on it. A start that stops
// waiting refuses the thread for good: its late report is turned down.
class SetupReport {
  public:
    // The first report counts; later ones are ignored. False when the start has given up.
    bool report(platform::audio::AudioStatus outcome);
    // The outcome, or none when the limit passed first; the thread is then refused.
    std::optional<platform::audio::AudioStatus> wait_or_refuse(std::chrono::milliseconds limit);
    bool refused();

  private:
    std::mutex lock_;
    std::condition_variable reported_;
    std::optional<platform::audio::AudioStatus> outcome_;
    bool refused_ = false;
};

// Mixes the samples waiting at equal positions in both buffers into the mixed buffer.
void mix_pairs(std::vector<std::int16_t>& desktop_buffer, std::vector<std::int16_t>& mic_buffer,
               std::vector<std::int16_t>& mixed_buffer);
std::int16_t mix_sample(std::int16_t mic, std::int16_t desktop);
// When one buffer holds more than the limit unpaired, the other stream has delivered nothing for
// that stretch: it is paired with silence.
void pair_backlog_with_silence(std::vector<std::int16_t>& desktop_buffer,
                               std::vector<std::int16_t>& mic_buffer, std::size_t limit);

platform::audio::AudioStatus capture_loop(std::string output_path,
                                          std::shared_ptr<RecordingFlag> recording_flag,
                                          const platform::audio::DeviceEnumeratorFactory& devices,
                                          SetupReport& setup);
void run_recording_thread(std::string output_path, std::shared_ptr<RecordingFlag> recording_flag,
                          platform::audio::DeviceEnumeratorFactory devices,
                          std::shared_ptr<SetupReport> setup);

}  // namespace wexo
