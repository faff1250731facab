/*
 * Opens the default output device in loopback and the default microphone through one device
 * enumerator, reads their packets as 16-bit samples, and stops and releases them.
 * open_capture_streams builds a CaptureStreams in a fixed order: the enumerator, then each
 * endpoint and its audio client, the formats, initialisation of both clients, both capture
 * clients, and finally both starts. A failure at any step returns early, and the destructor of the
 * partly built set releases what it holds. Both streams are opened at the desktop's sample rate
 * with at most two channels, and only the mic has boost set. read_packet is then called per
 * stream, and stop_capture_streams is called before the streams are released.
 */
#include "windows_audio/capture_streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include "common/diagnostic_line.h"

namespace wexo {

using platform::audio::audio_failure;
using platform::audio::AudioResult;
using platform::audio::AudioStatus;
using platform::audio::Flow;
using platform::audio::MixFormat;

namespace {

// Buffer length requested of each audio client when it is initialised.
constexpr std::chrono::milliseconds kBufferDuration{1000};
// Gain for float samples; the 16-bit path applies the same 1.5 in integers as * 3 / 2.
constexpr float kMicBoost = 1.5f;
// LAME encodes one or two channels; wider output devices are taken as a two-channel downmix.
constexpr std::uint16_t kMaxChannels = 2;

// A call that reports success without handing back its object counts as a failure with code 0.
template <class T>
AudioResult<std::unique_ptr<T>> required(AudioResult<std::unique_ptr<T>> result) {
    if (result && !*result) return audio_failure(platform::audio::kSuccess);
    return result;
}

// Copies the four format fields into the stream; stream_format below rebuilds the same MixFormat
// from them for initialize.
void copy_format(CaptureStream& stream, const MixFormat& format) {
    stream.sample_rate = format.sample_rate;
    stream.channels = format.channels;
    stream.block_align = format.block_align;
    stream.bits_per_sample = format.bits_per_sample;
}

MixFormat stream_format(const CaptureStream& stream) {
    return MixFormat{stream.sample_rate, stream.channels, stream.block_align,
                     stream.bits_per_sample};
}

// The mic is opened in the desktop stream's rate and channel count, so that pairing by position
// mixes like samples; the server converts.
MixFormat with_layout(const MixFormat& format, std::uint32_t sample_rate, std::uint16_t channels) {
    // Block align follows the new channel count: 2 channels of 32 bits give 2 * 32 / 8 = 8 bytes
    // per frame.
    return MixFormat{sample_rate, channels,
                     static_cast<std::uint16_t>(channels * format.bits_per_sample / 8),
                     format.bits_per_sample};
}

template <class T>
void append_converted(const std::byte* data, std::size_t bytes, bool boost,
                      std::vector<std::int16_t>& buffer) {
    // Trailing bytes that do not fill a whole T are dropped.
    const std::size_t count = bytes / sizeof(T);
    buffer.reserve(buffer.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        T sample;
        // memcpy reads each sample whatever the alignment of the packet bytes.
        std::memcpy(&sample, data + i * sizeof(T), sizeof(T));
        buffer.push_back(convert_sample(sample, boost));
    }
}

// The default endpoint of a flow and its audio client; gives the client's mix format.
AudioResult<MixFormat> open_endpoint(platform::audio::DeviceEnumerator& enumerator, Flow flow,
                                     CaptureStream& stream) {
    auto endpoint = required(enumerator.default_endpoint(flow));
    if (!endpoint) return unexpected(endpoint.error());
    // The endpoint is stored before activation, so if activate fails the stream still owns it and
    // the streams' destructor releases it.
    stream.endpoint = std::move(*endpoint);
    auto client = required(stream.endpoint->activate());
    if (!client) return unexpected(client.error());
    stream.client = std::move(*client);
    return stream.client->mix_format();
}

}  // namespace

// Uses an explicit release order instead of member destruction order, so both capture clients go
// before either audio client and each client goes before its endpoint.
CaptureStreams::~CaptureStreams() {
    release_capture_streams(*this);
}

std::int16_t convert_sample(std::int16_t sample, bool boost) {
    if (!boost) return sample;
    // The product is computed in int and then clamped: 30000 gives 45000, clamped to 32767; 3
    // gives 9 / 2 = 4, because division truncates toward zero.
    return static_cast<std::int16_t>(std::clamp(sample * 3 / 2, -32768, 32767));
}

std::int16_t convert_sample(float sample, bool boost) {
    // Float 1.0 maps to 32767; with boost, 0.5 becomes 16383.5 * 1.5 = 24575.25, which the cast
    // truncates to 24575.
    float value = sample * 32767.0f;
    if (boost) value = value * kMicBoost;
    // NaN would pass through clamp unchanged and its conversion to an integer is undefined, so it
    // becomes silence; infinities are clamped like any large value.
    if (std::isnan(value)) return 0;
    return static_cast<std::int16_t>(std::clamp(value, -32768.0f, 32767.0f));
}

AudioResult<CaptureStreams> open_capture_streams(
    const platform::audio::DeviceEnumeratorFactory& devices) {
    CaptureStreams streams;
    CaptureStream& desktop = streams.desktop;
    CaptureStream& mic = streams.mic;
    // Set before anything else so that every read of the mic boosts its samples.
    mic.boost = true;

    auto enumerator = required(devices());
    if (!enumerator) return unexpected(enumerator.error());
    streams.enumerator = std::move(*enumerator);

    // The desktop endpoint is the default output (render flow), captured below through the
    // loopback flag.
    auto desktop_format = open_endpoint(*streams.enumerator, Flow::render, desktop);
    if (!desktop_format) return unexpected(desktop_format.error());
    auto mic_format = open_endpoint(*streams.enumerator, Flow::capture, mic);
    if (!mic_format) return unexpected(mic_format.error());

    // A six-channel output device gives 2, and a mono one stays at 1.
    const std::uint16_t channels = std::min(desktop_format->channels, kMaxChannels);
    copy_format(desktop, with_layout(*desktop_format, desktop_format->sample_rate, channels));
    // The mic keeps its own sample width but takes the desktop's rate and channel count: with a
    // 48000 Hz stereo desktop and a 16-bit mic, the mic opens at 48000 Hz, 2 channels, block align
    // 4.
    copy_format(mic, with_layout(*mic_format, desktop_format->sample_rate, channels));
    print_line(std::cout, "🔊 Desktop: ", desktop.sample_rate, "Hz, ", desktop.channels, " ch, ",
               desktop.bits_per_sample, " bits");
    print_line(std::cout, "🎤 Mic: ", mic.sample_rate, "Hz, ", mic.channels, " ch, ",
               mic.bits_per_sample, " bits");

    if (auto done = desktop.client->initialize(platform::audio::kStreamFlagsLoopback,
                                               kBufferDuration, stream_format(desktop));
        !done) {
        return unexpected(done.error());
    }
    if (auto done = mic.client->initialize(0, kBufferDuration, stream_format(mic)); !done) {
        return unexpected(done.error());
    }
    // Capture clients are requested only after both clients are initialised, and no stream starts
    // until both capture clients exist.
    for (CaptureStream* stream : {&desktop, &mic}) {
        auto capture_client = required(stream->client->capture_client());
        if (!capture_client) return unexpected(capture_client.error());
        stream->capture_client = std::move(*capture_client);
    }
    for (CaptureStream* stream : {&desktop, &mic}) {
        if (auto started = stream->client->start(); !started) return unexpected(started.error());
    }
    print_line(std::cout, "✅ Recording started!");
    return streams;
}

AudioStatus read_packet(CaptureStream& stream, std::vector<std::int16_t>& buffer,
                        std::uint64_t& frames) {
    // Zero waiting frames is not an error: the call appends nothing and leaves frames unchanged.
    auto waiting = stream.capture_client->next_packet_size();
    if (!waiting) return unexpected(waiting.error());
    if (*waiting == 0) return Ok{};
    auto packet = stream.capture_client->get_buffer();
    if (!packet) return unexpected(packet.error());
    // An empty packet is still handed back, with a release of zero frames.
    if (packet->frames == 0) return stream.capture_client->release_buffer(0);

    if ((packet->flags & platform::audio::kBufferFlagsSilent) != 0) {
        // A silent packet's data is not read; frames * channels zero samples stand for it.
        buffer.resize(buffer.size() + std::size_t{packet->frames} * stream.channels, 0);
    } else {
        // Packet size in bytes: 480 frames of 8-byte blocks give 3840 bytes, read as 960 floats.
        const std::size_t bytes = std::size_t{packet->frames} * stream.block_align;
        if (stream.bits_per_sample == 16) {
            append_converted<std::int16_t>(packet->data, bytes, stream.boost, buffer);
        } else if (stream.bits_per_sample == 32) {
            append_converted<float>(packet->data, bytes, stream.boost, buffer);
        }
    }
    // Silent packets count toward frames like any other.
    frames += packet->frames;
    // Releasing the same frame count hands the whole packet back to the client.
    return stream.capture_client->release_buffer(packet->frames);
}

AudioStatus stop_capture_streams(CaptureStreams& streams) {
    // The desktop stream stops first; if that fails, its failure is returned at once and the mic's
    // stop is not attempted.
    if (auto stopped = streams.desktop.client->stop(); !stopped) return stopped;
    return streams.mic.client->stop();
}

void release_capture_streams(CaptureStreams& streams) {
    // Resetting an empty pointer does nothing, so a partly opened or moved-from set can be passed
    // here.
    streams.mic.capture_client.reset();
    streams.desktop.capture_client.reset();
    streams.mic.client.reset();
    streams.mic.endpoint.reset();
    streams.desktop.client.reset();
    streams.desktop.endpoint.reset();
    streams.enumerator.reset();
}

}  // namespace wexo
