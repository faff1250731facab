/*
 * Measures the recorder's CPU use beside the lame encoder and its peak memory over a long
 * recording. Scripted endpoints feed generated sine-tone packets to a DesktopAudioRecorder.
 * record() starts capture, sleeps until the desktop script has handed out the wanted frames, then
 * stops and returns the process CPU time spent meanwhile. The CPU benchmark then writes the same
 * mixed samples as raw 16-bit PCM and times lame on them through child-process usage. The memory
 * benchmark reads the process's resident high-water mark around a ten-minute recording. Both work
 * in a temporary folder named by process id and remove it at the end.
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <thread>

#include "platform/audio/scripted_audio.h"
#include "windows_audio/capture_loop.h"
#include "windows_audio/capture_streams.h"
#include "windows_audio/windows_audio.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using platform::audio::AudioScript;
using platform::audio::ScriptedPacket;

constexpr std::uint32_t kRate = 48000;
// A stereo float packet is 4800 frames × 2 channels × 4 bytes = 38400 bytes.
constexpr std::uint32_t kPacketFrames = 4800;  // 100 ms a pass of 5 ms: twenty times real rate

// The phase is 2π·f·frame/kRate, so the tone continues smoothly across packets when frame keeps
// counting up; at frame 48000 a 440 Hz tone has completed exactly 440 cycles.
float tone(double frequency, std::uint64_t frame, double amplitude) {
    return static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency *
                                                   static_cast<double>(frame) / kRate));
}

// Packets of a tone, as many as make the given length of sound, then none.
std::function<std::optional<ScriptedPacket>()> tone_packets(
    double frequency, std::uint16_t channels, double seconds,
    std::shared_ptr<std::atomic<std::uint64_t>> delivered) {
    // For example, 30 seconds gives 1,440,000 frames, which is 300 whole packets of 4800.
    const auto total = static_cast<std::uint64_t>(seconds * kRate);
    return [=]() -> std::optional<ScriptedPacket> {
        // The shared counter is both where the next packet starts, which keeps the tone's phase
        // continuous, and the progress that record() polls. A packet is always a whole
        // kPacketFrames, so the last one runs past total whenever total is not a multiple of 4800.
        const std::uint64_t first = delivered->load();
        if (first >= total) return std::nullopt;
        // Samples are interleaved: frame i of channel c sits at i*channels + c, and every channel
        // carries the same value.
        std::vector<float> samples(std::size_t{kPacketFrames} * channels);
        for (std::uint32_t i = 0; i < kPacketFrames; ++i) {
            for (std::uint16_t c = 0; c < channels; ++c) {
                samples[std::size_t{i} * channels + c] = tone(frequency, first + i, 0.3);
            }
        }
        // The byte buffer holds the 32-bit float samples, 4 bytes each.
        ScriptedPacket packet{kPacketFrames, 0, std::vector<std::byte>(samples.size() * 4), {}};
        std::memcpy(packet.bytes.data(), samples.data(), packet.bytes.size());
        // The counter is advanced only after the packet is built, so this packet's frames were
        // computed from the old start.
        delivered->fetch_add(kPacketFrames);
        return packet;
    };
}

// RUSAGE_SELF covers every thread of the process; RUSAGE_CHILDREN covers only children already
// waited for, which std::system does before it returns. User and system time are summed.
double cpu_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        // For example, 2 s and 250000 µs gives 2.25 seconds.
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Linux reports the peak resident set as a line such as "VmHWM:   123456 kB". stol skips the
// spaces and stops at " kB", giving 123456. It returns 0 when no such line is read.
long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // rfind at position 0 tests only whether the line starts with the key.
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Records the given length of sound through the scripted endpoints and gives the process's CPU
// time meanwhile; the calling thread only sleeps, so that is the recording thread's.
double record(const fs::path& output, double seconds, bool mic_delivers) {
    auto script = std::make_shared<AudioScript>();
    script->log_packet_calls = false;
    script->desktop.format = {kRate, 2, 8, 32};
    script->mic.format = {kRate, 1, 4, 32};
    // Only the desktop counter is shared with the wait loop below; the microphone gets its own
    // counter, so the end of recording follows the desktop stream alone.
    auto delivered = std::make_shared<std::atomic<std::uint64_t>>(0);
    script->desktop.next_packet = tone_packets(440, 2, seconds, delivered);
    if (mic_delivers) {
        script->mic.next_packet =
            tone_packets(1000, 2, seconds, std::make_shared<std::atomic<std::uint64_t>>(0));
    }
    DesktopAudioRecorder recorder(platform::audio::scripted_devices(script));
    // Setting failbit makes anything written to std::cout during capture be dropped, until clear()
    // below.
    std::cout.setstate(std::ios::failbit);
    // The start is read before start_capture, so the recorder's setup counts toward the time.
    const double before = cpu_seconds(RUSAGE_SELF);
    // Without a running capture no figure could be taken, so the run stops.
    if (!recorder.start_capture(output.string())) std::abort();
    const auto total = static_cast<std::uint64_t>(seconds * kRate);
    while (delivered->load() < total) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    (void)recorder.stop_capture();
    // This also includes whatever stop_capture did on this thread.
    const double used = cpu_seconds(RUSAGE_SELF) - before;
    std::cout.clear();
    return used;
}

// The same mixed samples as raw PCM, for the encoder's command line.
void write_mixed_pcm(const fs::path& path, double seconds) {
    // Rebuilds the recorder's mix offline: both tones go through convert_sample, then mix_sample
    // combines them. 30 s gives 1,440,000 frames × 4 bytes = 5,760,000 bytes.
    std::ofstream file(path, std::ios::binary);
    const auto frames = static_cast<std::uint64_t>(seconds * kRate);
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        const std::int16_t desktop = convert_sample(tone(440, frame, 0.3), false);
        const std::int16_t mic = convert_sample(tone(1000, frame, 0.3), true);
        const std::int16_t mixed = mix_sample(mic, desktop);
        // The one mixed value is written to both channels, giving two-channel 16-bit frames to
        // match the encoder flags.
        file.write(reinterpret_cast<const char*>(&mixed), 2);
        file.write(reinterpret_cast<const char*>(&mixed), 2);
    }
}

void RecordingCpuBesideLame(benchmark::State& state) {
    constexpr double kSeconds = 30;
    // The process id in the name keeps concurrent runs from sharing a folder.
    const fs::path folder = fs::temp_directory_path() / ("wexo-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    double recorder_cpu = 0;
    double lame_cpu = 0;
    // With Iterations(1) the loop body runs once, and the counters report that run.
    for (auto _ : state) {
        recorder_cpu = record(folder / "rec.mp3", kSeconds, true);
        write_mixed_pcm(folder / "mixed.pcm", kSeconds);
        // Child usage is read right before the call, so only lame's time lands in the difference.
        const double before = cpu_seconds(RUSAGE_CHILDREN);
        // The lame flags say raw input at 48 kHz, 16-bit signed little-endian, highest-quality
        // search, 192 kbps constant bit rate. The paths are single-quoted for the shell.
        const std::string command =
            "lame --quiet -r -s 48 --bitwidth 16 --signed --little-endian "
            "-q 0 -b 192 --cbr '" +
            (folder / "mixed.pcm").string() + "' '" + (folder / "lame.mp3").string() + "'";
        // A failing command marks the run with an error, but lame_cpu is still computed from
        // whatever the child used.
        if (std::system(command.c_str()) != 0) state.SkipWithError("lame failed");
        lame_cpu = cpu_seconds(RUSAGE_CHILDREN) - before;
    }
    // This is CPU time per second of sound: for example, 1.5 s of CPU over 30 s gives 50 ms/s.
    state.counters["recorder_cpu_ms_per_s"] = 1000 * recorder_cpu / kSeconds;
    state.counters["lame_cli_cpu_ms_per_s"] = 1000 * lame_cpu / kSeconds;
    // A ratio above 1 means the recorder used more CPU than lame for the same sound.
    state.counters["ratio"] = recorder_cpu / lame_cpu;
    fs::remove_all(folder);
}
BENCHMARK(RecordingCpuBesideLame)->Iterations(1)->Unit(benchmark::kSecond);

void TenMinuteRecordingPeakMemory(benchmark::State& state) {
    // Arg(0) or Arg(1) below chooses whether the microphone script delivers packets.
    const bool mic_delivers = state.range(0) != 0;
    const fs::path folder = fs::temp_directory_path() / ("wexo-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // VmHWM is a peak over the whole process life, so the value before recording is needed to see
    // how much the recording raised it.
    const long before = peak_rss_kib();
    // 600 seconds is 28,800,000 frames, or 6000 desktop packets.
    for (auto _ : state) record(folder / "long.mp3", 600, mic_delivers);
    // KiB are divided by 1024, so 204800 gives 200 MiB. This figure includes peaks reached before
    // this benchmark.
    state.counters["peak_rss_mib"] = static_cast<double>(peak_rss_kib()) / 1024;
    state.counters["peak_growth_mib"] = static_cast<double>(peak_rss_kib() - before) / 1024;
    fs::remove_all(folder);
}
// 1: both streams deliver; 0: the microphone delivers nothing, so its stretch is paired with
// silence.
BENCHMARK(TenMinuteRecordingPeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace wexo
