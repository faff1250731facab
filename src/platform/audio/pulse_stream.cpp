/*
 * Implements the audio and capture client interfaces over a single PulseAudio record stream on a
 * shared connection. PulseAudioClient reports a 32-bit float mix format from the source's spec.
 * initialize creates the record stream, connects it and waits until it is ready. start waits up to
 * 2.5 s for the first fragment and drops whatever was buffered, and stop corks the stream.
 * capture_client shares the same stream with a PulseCaptureClient, whose get_buffer drains the
 * ready fragments into one packet buffer it owns. Every call into the stream holds the
 * connection's lock, and that includes releasing the stream.
 */
#include "platform/audio/pulse_stream.h"

#include <thread>
#include <utility>
#include <vector>

namespace wexo::platform::audio {

namespace {

// Small fragments make the server deliver at once instead of in its large default blocks.
constexpr std::chrono::milliseconds kFragment{10};
// A source that was rendering in large blocks delivers its first fragment up to 2 s late.
constexpr std::chrono::milliseconds kFirstFragmentWait{2500};
// start sleeps this long between checks with the lock released, which leaves the loop thread free
// to deliver.
constexpr std::chrono::milliseconds kFirstFragmentPoll{5};

// 10 ms at 48000 Hz with two float channels (8 bytes per frame) is 480 frames, which is 3840
// bytes.
std::uint32_t bytes_for(std::chrono::milliseconds duration, const pa_sample_spec& spec) {
    return static_cast<std::uint32_t>(pa_usec_to_bytes(
        static_cast<pa_usec_t>(std::chrono::microseconds(duration).count()), &spec));
}

// Wakes whoever waits in initialize when the stream's state changes.
void signal_stream(pa_stream*, void* connection) {
    static_cast<const PulseConnection*>(connection)->signal();
}

// The success flag is ignored, because complete judges the result by the operation's state.
void signal_success(pa_stream*, int, void* connection) {
    static_cast<const PulseConnection*>(connection)->signal();
}

AudioFailure stream_failure(const PulseConnection& connection) {
    return connection.failure(kDeviceInvalidated);
}

// Any call on a stream that is not ready fails with the context's last error.
AudioStatus require_ready(const PulseConnection& connection, pa_stream* stream) {
    if (pa_stream_get_state(stream) != PA_STREAM_READY)
        return unexpected(stream_failure(connection));
    return Ok{};
}

// Packets of one record stream. A packet gathers the fragments that are ready, so that a pass of
// the recorder's loop that runs late catches up instead of letting the server's buffer overflow;
// a hole is a silent packet.
class PulseCaptureClient final : public CaptureClient {
  public:
    // Shares the stream with the PulseAudioClient that made it.
    PulseCaptureClient(std::shared_ptr<PulseConnection> connection,
                       std::shared_ptr<pa_stream> stream)
        : connection_(std::move(connection)), stream_(std::move(stream)) {}
    PulseCaptureClient(const PulseCaptureClient&) = delete;
    PulseCaptureClient& operator=(const PulseCaptureClient&) = delete;
    // The lock is held because the last unref of the stream must run under the loop's lock; this
    // only drops this client's share.
    ~PulseCaptureClient() override {
        PulseConnection::Lock lock(*connection_);
        stream_.reset();
    }

    AudioResult<std::uint32_t> next_packet_size() override {
        PulseConnection::Lock lock(*connection_);
        if (auto ready = require_ready(*connection_, stream_.get()); !ready) {
            return unexpected(ready.error());
        }
        // pa_stream_readable_size returns (size_t)-1 on error.
        const std::size_t readable = pa_stream_readable_size(stream_.get());
        if (readable == static_cast<std::size_t>(-1))
            return unexpected(stream_failure(*connection_));
        // Rounds down to whole frames: 3844 readable bytes with 8-byte frames give 480.
        return static_cast<std::uint32_t>(readable / frame_size());
    }

    AudioResult<Packet> get_buffer() override {
        PulseConnection::Lock lock(*connection_);
        // Reusing the buffer makes the previous packet's data pointer invalid once get_buffer is
        // called again.
        packet_.clear();
        for (;;) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(stream_.get(), &data, &bytes) < 0) {
                return unexpected(stream_failure(*connection_));
            }
            // No more data is ready; if nothing was gathered, the packet has 0 frames.
            if (bytes == 0) break;
            // A null pointer with a nonzero size is a hole in the stream.
            if (data == nullptr) {
                // Audio already gathered is delivered first, and the hole is left for the next
                // call.
                if (!packet_.empty()) break;  // the hole is the next packet
                if (pa_stream_drop(stream_.get()) < 0)
                    return unexpected(stream_failure(*connection_));
                // The hole is dropped and reported as a silent packet sized in frames from its
                // byte count.
                return Packet{nullptr, static_cast<std::uint32_t>(bytes / frame_size()),
                              kBufferFlagsSilent};
            }
            const auto* begin = static_cast<const std::byte*>(data);
            packet_.insert(packet_.end(), begin, begin + bytes);
            // The data is copied before the drop, since the peeked pointer is only valid until
            // then.
            if (pa_stream_drop(stream_.get()) < 0) return unexpected(stream_failure(*connection_));
        }
        return Packet{packet_.data(), static_cast<std::uint32_t>(packet_.size() / frame_size()), 0};
    }

    // The fragments were consumed as they were gathered.
    AudioStatus release_buffer(std::uint32_t) override { return Ok{}; }

  private:
    // Uses the stream's actual sample spec, which can differ from the one requested.
    std::size_t frame_size() const {
        return pa_frame_size(pa_stream_get_sample_spec(stream_.get()));
    }

    std::shared_ptr<PulseConnection> connection_;
    std::shared_ptr<pa_stream> stream_;
    std::vector<std::byte> packet_;
};

}  // namespace

PulseAudioClient::PulseAudioClient(std::shared_ptr<PulseConnection> connection, std::string source,
                                   pa_sample_spec source_spec)
    : connection_(std::move(connection)), source_(std::move(source)), source_spec_(source_spec) {}

// No stream exists when initialize was never reached.
PulseAudioClient::~PulseAudioClient() {
    if (!stream_) return;
    PulseConnection::Lock lock(*connection_);
    // The callback is unset before disconnecting so no state change signals after this point.
    pa_stream_set_state_callback(stream_.get(), nullptr, nullptr);
    // The stream is disconnected only if it reached ready; resetting drops only this client's
    // share, and a capture client may still hold the stream.
    if (pa_stream_get_state(stream_.get()) == PA_STREAM_READY) pa_stream_disconnect(stream_.get());
    stream_.reset();
}

AudioResult<MixFormat> PulseAudioClient::mix_format() {
    // The server converts to single-precision floats, the shared-mode format of the recorder.
    constexpr std::uint16_t kBits = 32;
    const auto channels = static_cast<std::uint16_t>(source_spec_.channels);
    // Two channels give a block_align of 2 * 32 / 8 = 8 bytes per frame.
    return MixFormat{source_spec_.rate, channels, static_cast<std::uint16_t>(channels * kBits / 8),
                     kBits};
}

// The stream flags are ignored. The stream always asks for 32-bit little-endian floats at the
// given rate and channel count, and the server converts to that format.
AudioStatus PulseAudioClient::initialize(std::uint32_t, std::chrono::milliseconds buffer_duration,
                                         const MixFormat& format) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, format.sample_rate,
                        static_cast<std::uint8_t>(format.channels)};
    pa_channel_map map;
    // Fails for a channel count with no default map.
    if (pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT) == nullptr) {
        return audio_failure(kDeviceInvalidated, pa_strerror(PA_ERR_INVALID));
    }
    PulseConnection::Lock lock(*connection_);
    pa_stream* stream = pa_stream_new(connection_->context(), "wexo-ai capture", &spec, &map);
    if (stream == nullptr) return unexpected(stream_failure(*connection_));
    // Unref is the deleter, so the client and any capture client share a single server reference.
    stream_.reset(stream, pa_stream_unref);
    pa_stream_set_state_callback(stream, signal_stream, connection_.get());

    pa_buffer_attr attr{};
    // maxlength caps the server-side buffer at buffer_duration, and fragsize asks for 10 ms
    // fragments. The other fields only apply to playback, and -1 leaves them to the server.
    attr.maxlength = bytes_for(buffer_duration, spec);
    attr.fragsize = bytes_for(kFragment, spec);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    // The stream runs from here, so that the sources of both streams change to small fragments
    // together; start discards what came before it.
    if (pa_stream_connect_record(stream, source_.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
        return unexpected(stream_failure(*connection_));
    }
    // Each wake comes from signal_stream; the stream ends up ready, failed or terminated.
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) return Ok{};
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
            return unexpected(stream_failure(*connection_));
        }
        connection_->wait();
    }
}

AudioResult<std::unique_ptr<CaptureClient>> PulseAudioClient::capture_client() {
    // Called before initialize, there is no stream to read from.
    if (!stream_) return audio_failure(kDeviceInvalidated, pa_strerror(PA_ERR_BADSTATE));
    return std::unique_ptr<CaptureClient>(
        std::make_unique<PulseCaptureClient>(connection_, stream_));
}

// Each pass checks with the lock held and sleeps with it released, until data is readable or 2.5 s
// have passed.
AudioStatus PulseAudioClient::start() {
    const auto deadline = std::chrono::steady_clock::now() + kFirstFragmentWait;
    for (;;) {
        {
            PulseConnection::Lock lock(*connection_);
            if (auto ready = require_ready(*connection_, stream_.get()); !ready) return ready;
            if (pa_stream_readable_size(stream_.get()) > 0 ||
                std::chrono::steady_clock::now() >= deadline) {
                // Returns the same way whether data arrived or the deadline ran out.
                return discard_ready_fragments();
            }
        }
        std::this_thread::sleep_for(kFirstFragmentPoll);
    }
}

// The caller must hold the lock; start calls this inside its locked block.
AudioStatus PulseAudioClient::discard_ready_fragments() {
    const void* data = nullptr;
    std::size_t bytes = 0;
    // Holes are dropped as well. The loop ends when nothing is left or peek fails.
    while (pa_stream_peek(stream_.get(), &data, &bytes) == 0 && bytes > 0) {
        if (pa_stream_drop(stream_.get()) < 0) return unexpected(stream_failure(*connection_));
    }
    return Ok{};
}

AudioStatus PulseAudioClient::stop() {
    // Pauses the stream through cork(true).
    return cork(true);
}

// Waits through complete for the server to confirm the cork, and fails if the stream is not ready.
AudioStatus PulseAudioClient::cork(bool paused) {
    PulseConnection::Lock lock(*connection_);
    if (auto ready = require_ready(*connection_, stream_.get()); !ready) return ready;
    return connection_->complete(
        pa_stream_cork(stream_.get(), paused ? 1 : 0, signal_success, connection_.get()),
        kDeviceInvalidated);
}

}  // namespace wexo::platform::audio
