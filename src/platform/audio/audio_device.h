#pragma once

// The capture interface the recorder is written against.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/audio/result_codes.h"

// The capture calls that the recorder relies on, shaped like the system's endpoint interface:
// an enumerator of default endpoints, audio clients with their mix format, and capture clients
// that hand out packets. Releasing an object is destroying it.
namespace wexo::platform::audio {

struct MixFormat {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t block_align = 0;  // bytes per frame
    std::uint16_t bits_per_sample = 0;
};

enum class Flow { render, capture };

inline constexpr std::uint32_t kStreamFlagsLoopback = 0x20000;
inline constexpr std::uint32_t kBufferFlagsSilent = 0x2;
inline constexpr std::uint32_t kBufferFlagsDataDiscontinuity = 0x1;

struct Packet {
    const std::byte* data = nullptr;  // readable until release_buffer
    std::uint32_t frames = 0;
    std::uint32_t flags = 0;
};

class CaptureClient {
  public:
    virtual ~CaptureClient() = default;
    // Frames in the next packet, 0 when none waits.
    virtual AudioResult<std::uint32_t> next_packet_size() = 0;
    virtual AudioResult<Packet> get_buffer() = 0;
    virtual AudioStatus release_buffer(std::uint32_t frames) = 0;
};

class AudioClient {
  public:
    virtual ~AudioClient() = default;
    virtual AudioResult<MixFormat> mix_format() = 0;
    // Shared mode; the format is the one the stream delivers (the server converts to it).
    virtual AudioStatus initialize(std::uint32_t stream_flags,
                                   std::chrono::milliseconds buffer_duration,
                                   const MixFormat& format) = 0;
    virtual AudioResult<std::unique_ptr<CaptureClient>> capture_client() = 0;
    virtual AudioStatus start() = 0;
    virtual AudioStatus stop() = 0;
};

// An endpoint and its activation exist only to carry the result code of that step, which the
// recorder's failure texts name; on the sound server an endpoint is a resolved source and its
// sample format.
class Endpoint {
  public:
    virtual ~Endpoint() = default;
    virtual AudioResult<std::unique_ptr<AudioClient>> activate() = 0;
};

class DeviceEnumerator {
  public:
    virtual ~DeviceEnumerator() = default;
    virtual AudioResult<std::unique_ptr<Endpoint>> default_endpoint(Flow flow) = 0;
};

// Makes the device enumerator of one recording.
using DeviceEnumeratorFactory = std::function<AudioResult<std::unique_ptr<DeviceEnumerator>>()>;

}  // namespace wexo::platform::audio
