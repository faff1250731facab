#pragma once

// Opening, reading and releasing the two capture streams.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_device.h"

namespace wexo {

// One captured endpoint with the format its samples arrive in.
struct CaptureStream {
    std::unique_ptr<platform::audio::Endpoint> endpoint;
    std::unique_ptr<platform::audio::AudioClient> client;
    std::unique_ptr<platform::audio::CaptureClient> capture_client;
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t block_align = 0;
    std::uint16_t bits_per_sample = 0;
    bool boost = false;
};

// The two streams of a recording; released in the reverse order of acquisition.
struct CaptureStreams {
    std::unique_ptr<platform::audio::DeviceEnumerator> enumerator;
    CaptureStream desktop;
    CaptureStream mic;

    CaptureStreams() = default;
    CaptureStreams(CaptureStreams&&) = default;
    CaptureStreams& operator=(CaptureStreams&&) = default;
    ~CaptureStreams();
};

platform::audio::AudioResult<CaptureStreams> open_capture_streams(
    const platform::audio::DeviceEnumeratorFactory& devices);
// Reads at most one packet, appending its samples converted to 16 bits and counting its frames.
platform::audio::AudioStatus read_packet(CaptureStream& stream, std::vector<std::int16_t>& buffer,
                                         std::uint64_t& frames);
platform::audio::AudioStatus stop_capture_streams(CaptureStreams& streams);
void release_capture_streams(CaptureStreams& streams);

std::int16_t convert_sample(std::int16_t sample, bool boost);
std::int16_t convert_sample(float sample, bool boost);

}  // namespace wexo
