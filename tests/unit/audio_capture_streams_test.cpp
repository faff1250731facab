/*
 * Tests the capture side of recording against a scripted audio device: open_capture_streams sets
 * up a desktop loopback stream and a mic stream, read_packet pulls one packet per call into a
 * 16-bit buffer, and stop and release wind them down. AudioScript logs every device call as text
 * and can fail any named call, so tests assert on exact call sequences, on what is released after
 * a failure, and on the progress lines printed to stdout. convert_sample is checked separately for
 * float and 16-bit scaling, with and without a boost.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/audio/scripted_audio.h"
#include "windows_audio/capture_streams.h"

namespace wexo {
namespace {

using platform::audio::AudioFailure;
using platform::audio::AudioScript;
using platform::audio::Flow;
using platform::audio::MixFormat;
using platform::audio::ScriptedPacket;

// The raw bytes are the samples copied verbatim; frames is given separately, so it need not match
// the byte count.
template <class T>
ScriptedPacket packet_of(const std::vector<T>& samples, std::uint32_t frames,
                         std::uint32_t flags = 0) {
    ScriptedPacket packet{frames, flags, std::vector<std::byte>(samples.size() * sizeof(T)), {}};
    std::memcpy(packet.bytes.data(), samples.data(), packet.bytes.size());
    return packet;
}

// 48 kHz stereo float: two 4-byte samples per frame make an 8-byte block.
constexpr MixFormat kStereoFloat{48000, 2, 8, 32};

// Both mix formats are set before any stream is opened, since opening reads them.
std::shared_ptr<AudioScript> script_with(MixFormat desktop, MixFormat mic) {
    auto script = std::make_shared<AudioScript>();
    script->desktop.format = desktop;
    script->mic.format = mic;
    return script;
}

TEST(AudioConversion, FloatSamplesAreScaledInSinglePrecision) {
    struct Case {
        float sample;
        bool boost;
        std::int16_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Unboosted floats scale by 32767 and truncate, so 0.5 gives 16383; overflow clamps to 32767
    // above and -32768 below, and NaN gives 0. Boosted cases fit a factor of 1.5: 0.5 gives 24575
    // and -1.0 clamps to -32768. 0.299 boosted is just under 14696 in exact arithmetic, and
    // single-precision rounding gives 14696.
    const Case cases[] = {
        {0.5f, false, 16383},   {-0.5f, false, -16383}, {1.0f, false, 32767},
        {-1.0f, false, -32767}, {1.25f, false, 32767},  {-1.25f, false, -32768},
        {nan, false, 0},        {inf, false, 32767},    {-inf, false, -32768},
        {0.5f, true, 24575},    {-0.5f, true, -24575},  {1.0f, true, 32767},
        {-1.0f, true, -32768},  {0.299f, true, 14696},  {nan, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert_sample(c.sample, c.boost), c.expected)
            << c.sample << (c.boost ? " boosted" : "");
    }
}

TEST(AudioConversion, SixteenBitSamplesAreBoostedWithTruncationAndLimits) {
    // The pairs fit multiplying by 1.5, truncating toward zero and clamping: 3 gives 4, 21846
    // would give 32769 and clamps to 32767, -21845 gives -32767 and -21846 clamps to -32768.
    const std::pair<std::int16_t, std::int16_t> boosted[] = {
        {1, 1},         {-1, -1},         {3, 4},           {-3, -4},         {20000, 30000},
        {21846, 32767}, {-21845, -32767}, {-21846, -32768}, {-32768, -32768},
    };
    for (const auto& [sample, expected] : boosted) {
        EXPECT_EQ(convert_sample(sample, true), expected) << sample;
    }
    // Without the boost, 16-bit samples pass through unchanged, extremes included.
    for (const std::int16_t sample : {std::int16_t{-32768}, std::int16_t{0}, std::int16_t{32767}}) {
        EXPECT_EQ(convert_sample(sample, false), sample);
    }
}

class ReadPacket : public ::testing::Test {
  protected:
    // Both endpoints share the format, but only the desktop is given packets; stdout is captured
    // to keep the opening messages out of test output.
    void open(MixFormat desktop_format, std::vector<ScriptedPacket> packets) {
        script = script_with(desktop_format, desktop_format);
        script->desktop.next_packet = platform::audio::packets_in_order(std::move(packets));
        ::testing::internal::CaptureStdout();
        auto opened = open_capture_streams(platform::audio::scripted_devices(script));
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(opened);
        streams = std::move(*opened);
    }

    // Keeps only the desktop's packet-reading calls, dropping setup calls; rfind at position 0
    // tests for a prefix.
    std::vector<std::string> packet_calls() const {
        std::vector<std::string> calls;
        for (const auto& call : script->calls()) {
            if (call.rfind("desktop.next", 0) == 0 || call.rfind("desktop.get", 0) == 0 ||
                call.rfind("desktop.release_buffer", 0) == 0) {
                calls.push_back(call);
            }
        }
        return calls;
    }

    std::shared_ptr<AudioScript> script;
    CaptureStreams streams;
    std::vector<std::int16_t> buffer;
    std::uint64_t frames = 0;
};

TEST_F(ReadPacket, SilentPacketsAddZerosWhateverTheWidth) {
    // The silent packet yields zeros for frames times the two output channels, 480 × 2 = 960,
    // although its 24-bit width is otherwise not converted.
    open(MixFormat{48000, 2, 6, 24},
         {ScriptedPacket{480, platform::audio::kBufferFlagsSilent, {}, {}},
          ScriptedPacket{480, 0, std::vector<std::byte>(480 * 6, std::byte{1}), {}}});
    ASSERT_TRUE(read_packet(streams.desktop, buffer, frames));
    EXPECT_EQ(buffer, std::vector<std::int16_t>(960, 0));
    EXPECT_EQ(frames, 480u);
    // A packet of another width is counted and dropped.
    ASSERT_TRUE(read_packet(streams.desktop, buffer, frames));
    EXPECT_EQ(buffer.size(), 960u);
    // frames keeps counting across calls, while buffer grows only for packets that can be
    // converted.
    EXPECT_EQ(frames, 960u);
    EXPECT_EQ(packet_calls(),
              (std::vector<std::string>{"desktop.next_packet_size", "desktop.get_buffer",
                                        "desktop.release_buffer 480", "desktop.next_packet_size",
                                        "desktop.get_buffer", "desktop.release_buffer 480"}));
}

TEST_F(ReadPacket, FloatPacketIsConvertedAndOnlyOnePacketIsReadPerCall) {
    std::vector<float> samples(960, 0.5f);
    // The discontinuity flag does not stop conversion; two packets wait, but a count of 480 shows
    // only the first was read.
    open(kStereoFloat, {packet_of(samples, 480, platform::audio::kBufferFlagsDataDiscontinuity),
                        packet_of(samples, 480)});
    ASSERT_TRUE(read_packet(streams.desktop, buffer, frames));
    EXPECT_EQ(buffer, std::vector<std::int16_t>(960, 16383));
    EXPECT_EQ(frames, 480u);
}

TEST_F(ReadPacket, SixteenBitPacketPassesUnchanged) {
    // A 4-byte block at 16 bits is two channels, so six samples are three frames.
    const std::vector<std::int16_t> samples{-32768, -1, 0, 1, 32767, 12345};
    open(MixFormat{44100, 2, 4, 16}, {packet_of(samples, 3)});
    ASSERT_TRUE(read_packet(streams.desktop, buffer, frames));
    EXPECT_EQ(buffer, samples);
    EXPECT_EQ(frames, 3u);
}

TEST_F(ReadPacket, NoPacketWaitingMakesNoBufferCall) {
    // With nothing queued, next_packet_size reports no packet and read_packet succeeds without
    // asking for a buffer.
    open(kStereoFloat, {});
    ASSERT_TRUE(read_packet(streams.desktop, buffer, frames));
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(packet_calls(), std::vector<std::string>{"desktop.next_packet_size"});
}

TEST_F(ReadPacket, EmptyBufferIsReleasedWithZero) {
    // A zero-frame packet still has its buffer taken and then released with a count of 0.
    open(kStereoFloat, {ScriptedPacket{0, 0, {}, 5}});
    ASSERT_TRUE(read_packet(streams.desktop, buffer, frames));
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(packet_calls(),
              (std::vector<std::string>{"desktop.next_packet_size", "desktop.get_buffer",
                                        "desktop.release_buffer 0"}));
}

TEST_F(ReadPacket, FailingCallsEndTheRead) {
    // Each pass opens fresh streams and fails a different one of the three calls; every failure
    // ends the read with the scripted code and description.
    for (const char* call :
         {"desktop.next_packet_size", "desktop.get_buffer", "desktop.release_buffer 2"}) {
        open(kStereoFloat, {packet_of(std::vector<float>(4, 0.25f), 2)});
        script->fail(call, AudioFailure{0x88890004, "Connection terminated"});
        buffer.clear();
        frames = 0;
        auto read = read_packet(streams.desktop, buffer, frames);
        ASSERT_FALSE(read) << call;
        EXPECT_EQ(read.error().code, 0x88890004u);
        EXPECT_EQ(read.error().description, "Connection terminated");
    }
    // A failed release comes after the packet was taken and counted.
    EXPECT_EQ(frames, 2u);
    EXPECT_EQ(buffer.size(), 4u);
}

TEST(OpenCaptureStreams, MicIsOpenedInTheDesktopLayoutAndWideOutputsAsTwoChannels) {
    // The desktop reports six channels of 32 bits and the mic one channel at 44.1 kHz; both are
    // opened at 48 kHz stereo, the desktop as 32-bit with an 8-byte block, the mic as 16-bit with
    // a 4-byte block.
    auto script = script_with(MixFormat{48000, 6, 24, 32}, MixFormat{44100, 1, 2, 16});
    ::testing::internal::CaptureStdout();
    auto streams = open_capture_streams(platform::audio::scripted_devices(script));
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(streams);
    EXPECT_EQ(out,
              "🔊 Desktop: 48000Hz, 2 ch, 32 bits\n🎤 Mic: 48000Hz, 2 ch, 16 bits\n"
              "✅ Recording started!\n");
    // initialized_format gives the format each stream was initialized with, which differs here
    // from the reported mix format.
    const auto desktop = script->initialized_format(Flow::render);
    const auto mic = script->initialized_format(Flow::capture);
    ASSERT_TRUE(desktop && mic);
    EXPECT_EQ(std::tie(desktop->sample_rate, desktop->channels, desktop->block_align),
              std::make_tuple(48000u, std::uint16_t{2}, std::uint16_t{8}));
    EXPECT_EQ(std::tie(mic->sample_rate, mic->channels, mic->block_align, mic->bits_per_sample),
              std::make_tuple(48000u, std::uint16_t{2}, std::uint16_t{4}, std::uint16_t{16}));
}

TEST(OpenCaptureStreams, ReleasesWhatWasAcquiredInReverseOrderOnEachFailingCall) {
    // Release order for a fully opened pair: the object acquired last is released first.
    const std::vector<std::string> releases{
        "release mic.capture_client", "release desktop.capture_client", "release mic.client",
        "release mic.endpoint",       "release desktop.client",         "release desktop.endpoint",
        "release enumerator"};
    // The failing call, how many objects were held when it failed, whether the formats printed.
    const std::tuple<std::string, std::size_t, bool> cases[] = {
        {"enumerator.create", 0, false}, {"desktop.endpoint", 1, false},
        {"desktop.activate", 2, false},  {"desktop.mix_format", 3, false},
        {"mic.endpoint", 3, false},      {"mic.activate", 4, false},
        {"mic.mix_format", 5, false},    {"desktop.initialize loopback", 5, true},
        {"mic.initialize", 5, true},     {"desktop.capture_client", 5, true},
        {"mic.capture_client", 6, true}, {"desktop.start", 7, true},
        {"mic.start", 7, true},
    };
    // held selects the tail of releases: mic.endpoint failing with three held must release
    // desktop.client, desktop.endpoint and enumerator, in that order. The format line prints only
    // after both mix formats are read, so it appears from desktop.initialize loopback onward; the
    // success line never does.
    for (const auto& [call, held, formats_printed] : cases) {
        auto script = script_with(kStereoFloat, kStereoFloat);
        script->fail(call, AudioFailure{0x88890004, "No such entity"});
        ::testing::internal::CaptureStdout();
        auto streams = open_capture_streams(platform::audio::scripted_devices(script));
        const std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_FALSE(streams) << call;
        EXPECT_EQ(streams.error().code, 0x88890004u) << call;

        const auto calls = script->calls();
        const auto failed = std::find(calls.begin(), calls.end(), call);
        ASSERT_NE(failed, calls.end()) << call;
        // Every call after the failed one must be a release, in the expected order.
        const std::vector<std::string> released(failed + 1, calls.end());
        EXPECT_EQ(released, std::vector<std::string>(releases.end() - static_cast<long>(held),
                                                     releases.end()))
            << call;
        EXPECT_EQ(out.find("🔊 Desktop") != std::string::npos, formats_printed) << call;
        EXPECT_EQ(out.find("✅ Recording started!"), std::string::npos) << call;
    }
}

TEST(OpenCaptureStreams, SuccessWithoutAnObjectIsAFailureWithCodeZero) {
    auto script = script_with(kStereoFloat, kStereoFloat);
    // mic.activate reports success but hands back no object; opening must fail with code 0 and no
    // description.
    script->hand_back_nothing("mic.activate");
    ::testing::internal::CaptureStdout();
    auto streams = open_capture_streams(platform::audio::scripted_devices(script));
    ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(streams);
    EXPECT_EQ(streams.error().code, 0u);
    EXPECT_FALSE(streams.error().description);
}

TEST(StopCaptureStreams, AFailingDesktopStopLeavesTheMicRunning) {
    auto script = script_with(kStereoFloat, kStereoFloat);
    // The failure is armed before opening but only takes effect at stop; its description is left
    // empty.
    script->fail("desktop.stop", AudioFailure{0x88890004, {}});
    ::testing::internal::CaptureStdout();
    auto streams = open_capture_streams(platform::audio::scripted_devices(script));
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(streams);
    // Stopping returns the desktop's failure without going on to the mic, so mic.stop never
    // appears, while release still runs through to the enumerator.
    auto stopped = stop_capture_streams(*streams);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().code, 0x88890004u);
    release_capture_streams(*streams);
    const auto calls = script->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "mic.stop"), 0);
    EXPECT_EQ(calls.back(), "release enumerator");
}

}  // namespace
}  // namespace wexo
