/*
 * Drives DesktopAudioRecorder against a scripted device set whose packets, failures and delays
 * each test picks, then checks what start_capture, stop_capture, pause_capture and resume_capture
 * return, print and leave on disk. Every recorder built by the fixture shares one AudioScript. A
 * test therefore changes the script before make() and reads script->calls() afterwards to see
 * which device calls the capture thread made. The start() and stop() helpers capture stdout around
 * a single call, and stop_lines filters that output down to the stop's own lines. Two fixture-free
 * tests check that concurrent stops print whole lines and that PoisonLock refuses every call after
 * a holder throws.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "platform/audio/scripted_audio.h"
#include "support/temp_folder.h"
#include "windows_audio/windows_audio.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::audio::AudioFailure;
using platform::audio::AudioScript;
using platform::audio::ScriptedPacket;

// The stop's own lines out of all that was written meanwhile.
std::vector<std::string> stop_lines(const std::string& out) {
    // These are the exact texts stop_capture can print. Matching is on the whole line, so anything
    // else the capture thread prints meanwhile, such as its capture summary, is dropped rather
    // than breaking the comparison.
    static const std::set<std::string> kStopLines{
        "🛑 Stopping recording...", "⚠️ Recording already stopped", "✅ Recording stopped",
        "✅ Recording stopped gracefully",
        "⚠️ Recording thread took too long, continuing anyway"};
    std::vector<std::string> lines;
    std::istringstream stream(out);
    // getline strips the newline before the set lookup, and the kept lines stay in printed order,
    // so tests can compare the whole sequence.
    for (std::string line; std::getline(stream, line);) {
        if (kStopLines.count(line) != 0) lines.push_back(line);
    }
    return lines;
}

// Each test gets its own temporary folder and a script in which both devices deliver silent
// packets for as long as they are asked.
class Recorder : public ::testing::Test {
  protected:
    void SetUp() override {
        script = std::make_shared<AudioScript>();
        script->desktop.format = {48000, 2, 8, 32};
        script->mic.format = {48000, 1, 4, 32};
        // Each call yields a fresh silent packet, so the capture loop never runs dry and a
        // recording only ends when stopped. By the reckoning at the desktop-only test, where 4800
        // is 100 ms, 480 is 10 ms of audio per packet.
        const auto silence = [] {
            return std::optional<ScriptedPacket>(
                ScriptedPacket{480, platform::audio::kBufferFlagsSilent, {}, {}});
        };
        script->desktop.next_packet = silence;
        script->mic.next_packet = silence;
    }
    // The script is shared rather than copied into the recorder, so fail(), delay() and
    // next_packet set before this call take effect. A later change to the same script would reach
    // the running recorder too.
    DesktopAudioRecorder make(RecorderTimings timings = {}) {
        return DesktopAudioRecorder(platform::audio::scripted_devices(script), timings);
    }

    // Capture covers only start_capture, so out and err hold exactly what the start printed. Each
    // start overwrites both, which is why later checks on a thread's output recapture separately.
    platform::audio::AudioStatus start(DesktopAudioRecorder& recorder, const std::string& name) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        auto started = recorder.start_capture((folder / name).string());
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return started;
    }

    // The success check is made here for every stop because stop_capture reports success even with
    // nothing recording, as the first test shows.
    std::vector<std::string> stop(DesktopAudioRecorder& recorder) {
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(recorder.stop_capture());
        return stop_lines(::testing::internal::GetCapturedStdout());
    }

    testing::TempFolder temp{"wexo-recorder"};
    // folder refers to temp's path and is only valid because temp is declared, and so initialised,
    // before it.
    const fs::path& folder = temp.path();
    std::shared_ptr<AudioScript> script;
    std::string out;
    std::string err;
};

TEST_F(Recorder, StopWithNothingRecordingSaysSoEachTime) {
    auto recorder = make();
    const std::vector<std::string> expected{"🛑 Stopping recording...",
                                            "⚠️ Recording already stopped"};
    // Stopping twice gives the same two lines both times, so a stop with nothing recording changes
    // no state.
    EXPECT_EQ(stop(recorder), expected);
    EXPECT_EQ(stop(recorder), expected);
    EXPECT_FALSE(recorder.is_recording());
}

TEST_F(Recorder, StartWaitsForTheFileAndStopEndsTheThreadInTime) {
    auto recorder = make();
    ASSERT_TRUE(start(recorder, "one.mp3"));
    EXPECT_TRUE(fs::exists(folder / "one.mp3"));
    EXPECT_NE(out.find("✅ MP3 file created successfully at: "), std::string::npos);
    EXPECT_TRUE(recorder.is_recording());

    auto again = start(recorder, "two.mp3");
    ASSERT_FALSE(again);
    // 0x80070057 is the code every refused call in these tests gets: a second start, and a pause
    // or resume with nothing recording. The description is empty.
    EXPECT_EQ(again.error().code, 0x80070057u);
    EXPECT_FALSE(again.error().description);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(fs::exists(folder / "two.mp3"));

    // The pause gives the capture thread time to run passes, so the file holds encoded data by the
    // time of the check below.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(stop(recorder), (std::vector<std::string>{"🛑 Stopping recording...",
                                                        "✅ Recording stopped gracefully"}));
    EXPECT_FALSE(recorder.is_recording());
    EXPECT_GT(fs::file_size(folder / "one.mp3"), 0u);

    // The recorder accepts a new start after a stop, and a .wav name is saved under the same stem
    // with .mp3, as the next check shows.
    ASSERT_TRUE(start(recorder, "three.wav"));
    EXPECT_TRUE(fs::exists(folder / "three.mp3"));
    stop(recorder);
}

TEST_F(Recorder, SetupFailureEndsTheStartWithItsFailure) {
    // Failing mic.initialize makes setup fail inside the capture thread. Its code and text must
    // reach start_capture's result unchanged, and stderr gets them once as "text (0x + eight hex
    // digits)".
    script->fail("mic.initialize", AudioFailure{0x88890004, "No such entity"});
    auto recorder = make();
    auto started = start(recorder, "none.mp3");
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().code, 0x88890004u);
    EXPECT_EQ(started.error().description, "No such entity");
    EXPECT_EQ(err, "❌ Recording error: No such entity (0x88890004)\n");
    EXPECT_FALSE(recorder.is_recording());
    EXPECT_EQ(stop(recorder)[1], "⚠️ Recording already stopped");
}

TEST_F(Recorder, SetupThatOutlastsItsLimitFailsTheStart) {
    // Setup takes at least 600 ms while the start waits at most 200 ms. The start gives up with
    // 0x800705B4, the timeout code, while the thread carries on in the background.
    script->delay("mic.start", 600ms);
    auto recorder = make(RecorderTimings{200ms});
    auto started = start(recorder, "slow.mp3");
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().code, 0x800705B4u);
    EXPECT_FALSE(recorder.is_recording());
    // The late thread makes no file and ends without entering its loop.
    ::testing::internal::CaptureStdout();
    // 800 ms is past the 600 ms delay, so the late thread has finished setup by now. It must not
    // loop, make the file or read a buffer, and its last call must release the enumerator.
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("🎬 Starting capture loop"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "slow.mp3"));
    const auto calls = script->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "desktop.get_buffer"), 0);
    EXPECT_EQ(calls.back(), "release enumerator");
}

// The refused thread shares the flag with every later recording: when its open returns while the
// next recording runs, it must still capture and write nothing.
TEST_F(Recorder, RefusedStartStaysSilentWhenItsOpenReturnsDuringTheNextRecording) {
    const fs::path pipe = folder / "nobody-reads.mp3";
    // Opening a FIFO for writing blocks until some reader opens it. The first recording's thread
    // therefore stays stuck opening its output, which is past the 300 ms limit, and is still stuck
    // when the next recording starts.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    auto recorder = make(RecorderTimings{300ms});
    auto refused = start(recorder, "nobody-reads.mp3");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, 0x800705B4u);
    ASSERT_TRUE(start(recorder, "next.mp3"));

    // A reader lets the blocked open return.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::testing::internal::CaptureStdout();
    std::string piped;
    for (int i = 0; i < 100; ++i) {
        char buffer[4096];
        const ssize_t got = ::read(reader, buffer, sizeof buffer);
        if (got > 0) piped.append(buffer, static_cast<std::size_t>(got));
        // A nonblocking FIFO read also returns 0 before the stuck writer's open has returned.
        // Waiting until after ten passes, about 200 ms, keeps that early 0 from ending the loop.
        // The whole loop is bounded at 100 passes, about 2 s.
        if (got == 0 && i > 10) break;  // the writer has closed its end
        std::this_thread::sleep_for(20ms);
    }
    ::close(reader);
    EXPECT_TRUE(recorder.stop_capture());
    const std::string late = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(piped.size(), 0u);
    // Only the next recording's thread ran a loop to finish.
    const auto first = late.find("📊 Captured");
    EXPECT_NE(first, std::string::npos) << late;
    EXPECT_EQ(late.find("📊 Captured", first + 1), std::string::npos) << late;
    EXPECT_EQ(late.find("✅ Recording saved: " + pipe.string()), std::string::npos) << late;
    EXPECT_GT(fs::file_size(folder / "next.mp3"), 0u);
    // Both threads have let go of their streams.
    const auto calls = script->calls();
    // Two releases show that the refused thread and the running one each released their desktop
    // client.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "release desktop.client"), 2);
}

TEST_F(Recorder, SetupThatThrowsFailsTheStartAtOnce) {
    DesktopAudioRecorder recorder(
        []() -> platform::audio::AudioResult<std::unique_ptr<platform::audio::DeviceEnumerator>> {
            throw std::runtime_error("no devices today");
        },
        RecorderTimings{2000ms});
    auto started = start(recorder, "thrown.mp3");
    ASSERT_FALSE(started);
    // A start that waited out its limit would fail with the timeout's code instead.
    EXPECT_EQ(started.error().code, 0x8000FFFFu);
    EXPECT_EQ(started.error().description, "no devices today");
    EXPECT_EQ(err, "❌ Recording error: no devices today (0x8000FFFF)\n");
    EXPECT_FALSE(recorder.is_recording());
}

TEST_F(Recorder, ThreadThatEndedByItselfKeepsTheRecorderMarkedUntilAStop) {
    // The capture thread fails on its first packet-size query and ends by itself. The test shows
    // the recorder still counts as recording afterwards.
    script->fail("desktop.next_packet_size", AudioFailure{0x88890004, "Connection terminated"});
    auto recorder = make();
    ASSERT_TRUE(start(recorder, "broken.mp3"));
    ::testing::internal::CaptureStderr();
    std::this_thread::sleep_for(100ms);
    // The error may print during the start or just after it, so both captures are joined before
    // comparing.
    EXPECT_EQ(err + ::testing::internal::GetCapturedStderr(),
              "❌ Recording error: Connection terminated (0x88890004)\n");
    EXPECT_TRUE(recorder.is_recording());
    // A new start is refused until a stop clears the mark, and that stop still reports a graceful
    // end because the thread has already finished.
    EXPECT_EQ(start(recorder, "other.mp3").error().code, 0x80070057u);
    EXPECT_EQ(stop(recorder), (std::vector<std::string>{"🛑 Stopping recording...",
                                                        "✅ Recording stopped gracefully"}));
    EXPECT_TRUE(fs::exists(folder / "broken.mp3"));
}

TEST_F(Recorder, ThreadOutlivingTheBoundIsLeftToEndByItself) {
    // The thread's desktop.stop takes 3000 ms, longer than stop_capture waits for it. The stop
    // gives up, warns, and still clears the recording mark.
    script->delay("desktop.stop", 3000ms);
    auto recorder = make();
    ASSERT_TRUE(start(recorder, "slow.mp3"));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(stop(recorder),
              (std::vector<std::string>{"🛑 Stopping recording...",
                                        "⚠️ Recording thread took too long, continuing anyway",
                                        "✅ Recording stopped"}));
    // Stop waited at least 2100 ms before giving up. 2100 ms plus the 1200 ms sleep below is 3300
    // ms, which is past the 3000 ms delay, so by then the abandoned thread has saved its file.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 2100ms);
    EXPECT_FALSE(recorder.is_recording());
    EXPECT_EQ(stop(recorder)[1], "⚠️ Recording already stopped");
    ::testing::internal::CaptureStdout();
    std::this_thread::sleep_for(1200ms);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("✅ Recording saved: "),
              std::string::npos);
}

TEST_F(Recorder, PauseAndResumeNeedARunningRecordingAndMayRepeat) {
    auto recorder = make();
    // Without a recording, pause and resume are both refused with the same code as a second start.
    for (auto refused : {recorder.pause_capture(), recorder.resume_capture()}) {
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code, 0x80070057u);
    }
    ASSERT_TRUE(start(recorder, "paused.mp3"));
    // Resuming an unpaused recording and pausing twice both succeed, and a paused recording still
    // counts as recording.
    EXPECT_TRUE(recorder.resume_capture());
    EXPECT_TRUE(recorder.pause_capture());
    EXPECT_TRUE(recorder.pause_capture());
    EXPECT_TRUE(recorder.is_recording());
    EXPECT_TRUE(recorder.resume_capture());
    EXPECT_TRUE(recorder.pause_capture());
    // A stop ends a paused recording like any other, and the next one starts unpaused.
    EXPECT_EQ(stop(recorder).back(), "✅ Recording stopped gracefully");
    EXPECT_FALSE(recorder.pause_capture());
    ASSERT_TRUE(start(recorder, "next.mp3"));
    std::this_thread::sleep_for(300ms);
    stop(recorder);
    // next.mp3 ran 300 ms unpaused while paused.mp3 was paused for nearly its whole life, so the
    // larger size shows the new recording encoded audio from its start.
    EXPECT_GT(fs::file_size(folder / "next.mp3"), fs::file_size(folder / "paused.mp3"));
}

TEST_F(Recorder, SilentMicrophoneStretchIsPairedWithSilence) {
    // An empty optional means the microphone never has a packet, so only desktop frames arrive.
    script->mic.next_packet = [] { return std::optional<ScriptedPacket>(); };
    // 100 ms of desktop sound a pass: seconds of sound within the test's fraction of a second.
    script->desktop.next_packet = [] {
        return std::optional<ScriptedPacket>(
            ScriptedPacket{4800, platform::audio::kBufferFlagsSilent, {}, {}});
    };
    auto recorder = make();
    ASSERT_TRUE(start(recorder, "desktop-only.mp3"));
    std::this_thread::sleep_for(400ms);
    stop(recorder);
    // Without the pairing, no sample would reach the encoder: the file would hold the flush alone.
    EXPECT_GT(fs::file_size(folder / "desktop-only.mp3"), 20000u);
}

// Eight threads, each with its own recorder, stop 500 times with nothing recording. They all share
// one stdout, and each stop prints two lines, so whole, unmixed lines total 2 × 8 × 500 = 8000.
TEST(RecorderLines, LinesOfThreadsPrintingAtOnceStayWhole) {
    constexpr int kThreads = 8;
    constexpr int kStops = 500;
    ::testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            DesktopAudioRecorder recorder(
                platform::audio::scripted_devices(std::make_shared<AudioScript>()));
            for (int stop = 0; stop < kStops; ++stop) (void)recorder.stop_capture();
        });
    }
    for (auto& thread : threads) thread.join();
    std::istringstream out(::testing::internal::GetCapturedStdout());
    int lines = 0;
    for (std::string line; std::getline(out, line); ++lines) {
        ASSERT_TRUE(line == "🛑 Stopping recording..." ||
                    line == "⚠️ Recording already stopped")
            << line;
    }
    EXPECT_EQ(lines, 2 * kThreads * kStops);
}

TEST(RecorderLock, AHolderThatFailsAbnormallyPoisonsTheLock) {
    PoisonLock<DesktopAudioRecorder> lock(
        platform::audio::scripted_devices(std::make_shared<AudioScript>()));
    // with() runs the callable on the guarded recorder and wraps its return value. An idle
    // recorder answers false.
    auto answer = lock.with([](DesktopAudioRecorder& recorder) { return recorder.is_recording(); });
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    // The exception leaves with() unchanged, and the lock stays poisoned from then on.
    EXPECT_THROW(lock.with([](DesktopAudioRecorder&) -> bool { throw std::bad_alloc(); }),
                 std::bad_alloc);
    // Two refusals in a row show the poison persists, and ran staying false shows a refused
    // callable is never invoked.
    for (int call = 0; call < 2; ++call) {
        bool ran = false;
        auto refused = lock.with([&](DesktopAudioRecorder&) { return ran = true; });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "poisoned lock: another task failed inside");
        EXPECT_FALSE(ran);
    }
}

}  // namespace
}  // namespace wexo
