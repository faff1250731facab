#pragma once

// A recording stream on the sound server behind the capture interface.

#include <memory>
#include <string>

#include "platform/audio/audio_device.h"
#include "platform/audio/pulse_connection.h"

namespace wexo::platform::audio {

// An audio client on one source of the server: its record stream is made by initialize; start
// waits for the first fragment, stop corks the stream.
class PulseAudioClient final : public AudioClient {
  public:
    PulseAudioClient(std::shared_ptr<PulseConnection> connection, std::string source,
                     pa_sample_spec source_spec);
    ~PulseAudioClient() override;

    AudioResult<MixFormat> mix_format() override;
    AudioStatus initialize(std::uint32_t stream_flags, std::chrono::milliseconds buffer_duration,
                           const MixFormat& format) override;
    AudioResult<std::unique_ptr<CaptureClient>> capture_client() override;
    AudioStatus start() override;
    AudioStatus stop() override;

  private:
    AudioStatus cork(bool paused);
    // Needs the connection's lock.
    AudioStatus discard_ready_fragments();

    std::shared_ptr<PulseConnection> connection_;
    std::string source_;
    pa_sample_spec source_spec_;
    std::shared_ptr<pa_stream> stream_;
};

}  // namespace wexo::platform::audio
