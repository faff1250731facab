/*
 * Drives the application's desktop-recording commands end to end against a running PulseAudio
 * server. Tones made with sox are played with paplay into the default sink and the micfeed device,
 * and the recorder is started, paused, resumed and stopped through TestApp calls. The MP3 it
 * writes is decoded and checked for format, constant bit rate, length and the strength of each
 * tone. Other tests cover refused starts and actions, loss of the sound server, other output sinks
 * and argument errors, and every test ends with the recorder stopped.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "mp3_decoding.h"
#include "support/temp_folder.h"
#include "support/test_app.h"

// Passed to posix_spawnp so each player inherits the test's environment, XDG_RUNTIME_DIR included.
extern char** environ;

namespace wexo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_audio::decode_mp3;
using testing_audio::tone_amplitude;

// A program started by the test, ended when the test is done with it.
class Process {
  public:
    // args is held by value so the char pointers in argv stay valid through the spawn. argv[0] is
    // looked up on PATH, and a failed spawn sets pid_ to -1 so the destructor does nothing.
    explicit Process(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // SIGTERM ends a player before its tone runs out, and waitpid reaps the child before the test
    // moves on.
    ~Process() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

  private:
    // Stays -1 until a spawn succeeds; the destructor acts only on a positive pid.
    pid_t pid_ = -1;
};

int run(const std::string& command) {
    return std::system(command.c_str());
}

std::string output_of(const std::string& command) {
    // Collects the command's whole output as text. If popen fails, the loop never reads and the
    // result is empty; pclose runs when pipe leaves scope.
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr) text += buffer;
    return text;
}

std::string shell_quote(const fs::path& path) {
    // The single quotes keep the shell from splitting a path that contains spaces.
    return "'" + path.string() + "'";
}

// Each test gets its own app and temporary folder. record() stores the measured time in
// recorded_seconds so tests can compare it with the decoded file's length.
class Recording : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sound server, paplay and pactl calls all need XDG_RUNTIME_DIR, so a test without it
        // stops at once.
        ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr) << "run under tests/support/services.sh";
    }
    // Stopping answers success even when nothing records (WrongArgumentsTouchNoRecorder shows
    // this), so running it after every test simply leaves the recorder idle.
    void TearDown() override { (void)stop(); }

    CommandResult start(const fs::path& output) {
        return app.call("start_desktop_recording", {{"outputPath", output.string()}});
    }
    CommandResult stop() { return app.call("stop_desktop_recording"); }
    Json recording() { return *app.call("is_recording"); }
    CommandResult read(const fs::path& path) {
        return app.call("read_audio_file", {{"path", path.string()}});
    }

    fs::path tone(const std::string& name, int frequency, double amplitude, int rate, int channels,
                  int seconds = 8) {
        const fs::path wav = folder / (name + ".wav");
        // sox writes a sine of the given frequency, amplitude and length. The eight-second default
        // outlasts the half-second wait and three-second recording of the longest default caller.
        // EXPECT rather than ASSERT lets the path be returned even if sox fails.
        EXPECT_EQ(run("sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                      " " + shell_quote(wav) + " synth " + std::to_string(seconds) + " sine " +
                      std::to_string(frequency) + " vol " + std::to_string(amplitude)),
                  0);
        return wav;
    }

    // Records for the given time and gives the decoded file; recorded_seconds is the time from
    // the start's answer to the stop's call.
    testing_audio::DecodedMp3 record(const fs::path& output, std::chrono::milliseconds length) {
        // The clock starts once start has answered, so recorded_seconds leaves out the time the
        // start itself took.
        auto started = start(output);
        const auto started_at = std::chrono::steady_clock::now();
        EXPECT_TRUE(started) << (started ? "" : started.error());
        if (started) {
            EXPECT_EQ(*started, Json("Desktop recording started"));
        }
        EXPECT_EQ(recording(), Json(true));
        std::this_thread::sleep_for(length);
        recorded_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_at).count();
        auto stopped = stop();
        EXPECT_TRUE(stopped);
        EXPECT_EQ(*stopped, Json("Recording stopped successfully"));
        EXPECT_EQ(recording(), Json(false));
        fs::path mp3 = output;
        // The test expects the recorder to write an .mp3 beside the requested name whatever its
        // extension: rec.wav gives rec.mp3.
        mp3.replace_extension("mp3");
        return decode_mp3(mp3.string());
    }

    testing::TestApp app;
    testing::TempFolder temp{"wexo-recording"};
    // This is a reference into temp, so it must be declared after temp; members are initialized in
    // declaration order.
    const fs::path& folder = temp.path();
    double recorded_seconds = 0;
};

std::vector<unsigned char> base64_decoded(const std::string& text) {
    // Four Base64 characters give at most three bytes. EVP_DecodeBlock counts the zero bytes that
    // '=' padding stands for, so those are cut off afterwards: for "QQ==" it returns 3, and the
    // two '=' leave 1 byte.
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    const int length =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

TEST_F(Recording, MixesDesktopAndMicrophoneIntoAConstantRateMp3) {
    // Both players start before the recording, and the half second lets their streams reach the
    // server. The desktop tone is stereo; the microphone tone is mono through micfeed.
    Process desktop_tone({"paplay", tone("desktop", 440, 0.3, 48000, 2).string()});
    Process mic_tone({"paplay", "--device=micfeed", tone("mic", 1000, 0.2, 48000, 1).string()});
    std::this_thread::sleep_for(500ms);

    // Neither folder exists yet, and the test expects the recorder to create both.
    const fs::path output = folder / "new" / "nested" / "rec.wav";
    const auto sound = record(output, 3000ms);

    EXPECT_EQ(sound.sample_rate, 48000);
    EXPECT_EQ(sound.channels, 2);
    // Every frame must be flagged constant rate and carry 192 kbit/s.
    EXPECT_TRUE(sound.all_constant);
    ASSERT_FALSE(sound.frame_bitrates.empty());
    for (const int bitrate : sound.frame_bitrates) ASSERT_EQ(bitrate, 192);
    EXPECT_NEAR(sound.seconds(), recorded_seconds, 0.2);

    // Desktop 0.3 weighed 0.7; microphone 0.2 boosted 1.5 and weighed 0.8.
    const std::size_t middle = static_cast<std::size_t>(sound.sample_rate);
    // The window skips the first second and spans half a second, 24000 frames at 48000 Hz, which
    // holds exactly 220 cycles of 440 Hz and 500 of 1000 Hz. The weighted levels are 0.3 × 0.7 =
    // 0.21 and 0.2 × 1.5 × 0.8 = 0.24. The mono microphone must show in both channels.
    for (int channel : {0, 1}) {
        EXPECT_NEAR(tone_amplitude(sound, channel, 440, middle, 24000), 0.21, 0.03) << channel;
        EXPECT_NEAR(tone_amplitude(sound, channel, 1000, middle, 24000), 0.24, 0.03) << channel;
    }

    const std::string mp3 = (folder / "new" / "nested" / "rec.mp3").string();
    // read_audio_file answers with the file's bytes as Base64, which must match the file on disk
    // byte for byte.
    auto text = read(mp3);
    ASSERT_TRUE(text) << text.error();
    std::ifstream file(mp3, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(base64_decoded(text->get<std::string>()), bytes);
}

TEST_F(Recording, SecondStartIsRefusedWhileTheFirstGoesOn) {
    ASSERT_TRUE(start(folder / "first.mp3"));
    auto second = start(folder / "second.mp3");
    // The refused second start must leave the first recording running.
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(),
              "Failed to start recording: The parameter is incorrect. (0x80070057)");
    EXPECT_EQ(recording(), Json(true));
    std::this_thread::sleep_for(500ms);
    // A file still being written reads as far as it goes.
    auto partial = read(folder / "first.mp3");
    // Reading half a second in already yields data, even though the file is still being written.
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->get<std::string>().empty());
    ASSERT_TRUE(stop());
    // After the stop the file is larger than that partial read, so writing went on after the read.
    EXPECT_GT(fs::file_size(folder / "first.mp3"),
              base64_decoded(partial->get<std::string>()).size());
    EXPECT_FALSE(fs::exists(folder / "second.mp3"));
}

TEST_F(Recording, UnwritablePathFailsTheStart) {
    // A plain file stands where the output's parent folder should be, so creating the MP3 fails
    // with "Not a directory".
    std::ofstream(folder / "plain-file") << "x";
    ::testing::internal::CaptureStderr();
    auto started = start(folder / "plain-file" / "rec.mp3");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(),
              "Failed to start recording: The system cannot find the file specified. (0x80070002)");
    // Both the file-creation failure and the recording error go to standard error, which is
    // captured around the start.
    EXPECT_NE(errors.find("❌ Failed to create MP3 file: Not a directory (os error 20)\n❌ Path: "),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("❌ Recording error: The system cannot find the file specified. "
                          "(0x80070002)"),
              std::string::npos);
    EXPECT_EQ(recording(), Json(false));
    // The recorder is idle again: a good path records.
    ASSERT_TRUE(start(folder / "good.mp3"));
}

TEST_F(Recording, PausedStretchIsAbsentFromTheFile) {
    const auto seconds_since = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    };
    // Twelve seconds of desktop tone cover the half-second wait plus about six and a half seconds
    // of recording and pauses.
    Process desktop_tone({"paplay", tone("desktop", 440, 0.3, 48000, 2, 12).string()});
    std::this_thread::sleep_for(500ms);

    const fs::path output = folder / "paused.mp3";
    ASSERT_TRUE(start(output));
    const auto started_at = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(*app.call("pause_desktop_recording"), Json("Recording paused"));
    // unpaused adds up only the stretches the file should contain: from the start to the pause's
    // answer, and later from the resume to just before the stop.
    double unpaused = seconds_since(started_at);
    {
        // Heard only while paused.
        Process mic_tone({"paplay", "--device=micfeed", "--latency-msec=20",
                          tone("mic", 1000, 0.3, 48000, 1).string()});
        // The microphone player runs only during the pause and is killed when this block ends, one
        // second before the resume.
        std::this_thread::sleep_for(2000ms);
        // A pause while already paused answers the same text, and its empty-array argument is
        // accepted.
        EXPECT_EQ(*app.call("pause_desktop_recording", Json::array()), Json("Recording paused"));
    }
    std::this_thread::sleep_for(1000ms);
    ASSERT_EQ(*app.call("resume_desktop_recording", {{"any", 1}}), Json("Recording resumed"));
    const auto resumed_at = std::chrono::steady_clock::now();
    // A resume while already running answers the same text as the first resume.
    EXPECT_EQ(*app.call("resume_desktop_recording"), Json("Recording resumed"));
    std::this_thread::sleep_for(1500ms);
    unpaused += seconds_since(resumed_at);
    ASSERT_TRUE(stop());

    const auto sound = decode_mp3(output.string());
    EXPECT_NEAR(sound.seconds(), unpaused, 0.3);
    // A window is half a second, 24000 frames at 48000 Hz, holding whole cycles of both tones.
    // total counts frames on the assumption of two channels.
    const auto frames = static_cast<std::size_t>(sound.sample_rate) / 2;
    const std::size_t total = sound.samples.size() / 2;
    // More than four windows are needed so that both desktop probes and the scan below fall inside
    // the file.
    ASSERT_GT(total, 4 * frames);
    // The desktop tone runs on both sides of the pause, the microphone's is nowhere.
    for (const std::size_t first : {frames / 2, total - frames - frames / 2}) {
        // One probe starts a quarter second in and the other ends a quarter second before the end,
        // so one lies on each side of the pause.
        EXPECT_NEAR(tone_amplitude(sound, 0, 440, first, frames), 0.21, 0.03) << first;
    }
    // Windows advance by half their length, so every sample is covered and any stretch of
    // microphone tone would show at 1000 Hz.
    for (std::size_t first = 0; first + frames <= total; first += frames / 2) {
        EXPECT_LT(tone_amplitude(sound, 0, 1000, first, frames), 0.02) << first;
    }
}

// A stop, pause or resume that names a file acts only on that file's recording: any other is
// refused with a line, and the running recording goes on.
TEST_F(Recording, ActionsNamingAnotherFileLeaveTheRecordingRunning) {
    // Nothing records yet, so the path is null.
    EXPECT_EQ(*app.call("get_recording_path"), Json(nullptr));
    const fs::path output = folder / "named.mp3";
    ASSERT_TRUE(start(output));
    // The extra key is ignored, and the path given to start comes back.
    EXPECT_EQ(*app.call("get_recording_path", {{"any", 1}}), Json(output.string()));
    const Json other = {{"outputPath", (folder / "other.mp3").string()}};
    // Each action names another file, is refused with its own prefix, logs the running file's path
    // to standard error, and leaves the recording on.
    for (const auto& [command, text] :
         {std::pair{"stop_desktop_recording", "Failed to stop recording: "},
          std::pair{"pause_desktop_recording", "Failed to pause recording: "},
          std::pair{"resume_desktop_recording", "Failed to resume recording: "}}) {
        ::testing::internal::CaptureStderr();
        auto refused = app.call(command, other);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(refused) << command;
        EXPECT_EQ(refused.error(), std::string(text) + "another file is being recorded");
        EXPECT_NE(errors.find("is not the file being recorded, which goes on: " + output.string()),
                  std::string::npos)
            << errors;
        EXPECT_EQ(recording(), Json(true)) << command;
    }
    // A non-string outputPath is rejected by argument parsing; rfind at position 0 only checks
    // that the text begins with the prefix.
    auto not_text = app.call("stop_desktop_recording", {{"outputPath", 5}});
    ASSERT_FALSE(not_text);
    EXPECT_EQ(not_text.error().rfind("invalid args `outputPath` for command", 0), 0u);

    const Json own = {{"outputPath", output.string()}};
    // Naming the recording's own file lets each action go through.
    EXPECT_EQ(*app.call("pause_desktop_recording", own), Json("Recording paused"));
    EXPECT_EQ(*app.call("resume_desktop_recording", own), Json("Recording resumed"));
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(*app.call("stop_desktop_recording", own), Json("Recording stopped successfully"));
    EXPECT_EQ(recording(), Json(false));
    EXPECT_EQ(*app.call("get_recording_path"), Json(nullptr));
    // Nothing records: a stop of any file has nothing to stop.
    EXPECT_EQ(*app.call("stop_desktop_recording", other), Json("Recording stopped successfully"));
    // The second of recording between resume and stop is in the file, so it must last more than
    // half a second.
    EXPECT_GT(decode_mp3(output.string()).seconds(), 0.5);
}

TEST_F(Recording, PauseAndResumeWithoutARecordingFail) {
    EXPECT_EQ(app.call("pause_desktop_recording").error(),
              "Failed to pause recording: The parameter is incorrect. (0x80070057)");
    EXPECT_EQ(app.call("resume_desktop_recording").error(),
              "Failed to resume recording: The parameter is incorrect. (0x80070057)");
    EXPECT_EQ(recording(), Json(false));
}

TEST_F(Recording, PathThatWouldReachAnotherFileIsRefused) {
    std::ofstream(folder / "victim.txt") << "keep me";
    fs::create_symlink(folder / "victim.txt", folder / "link.mp3");
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {(folder / "victim.txt").string() + std::string("\0.mp3", 5),
         "Failed to start recording: strings passed to WinAPI cannot contain NULs"},
        {(folder / "link.mp3").string(),
         "Failed to start recording: The system cannot find the file specified. (0x80070002)"},
    };
    // The first path is built with an explicit length so its NUL byte is kept; the part before the
    // NUL names victim.txt. The second path is a symbolic link to victim.txt with an .mp3 name.
    // Both starts must be refused, and the recorder must stay idle.
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        auto refused = app.call("start_desktop_recording", {{"outputPath", c.path}});
        ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), c.error);
        EXPECT_EQ(recording(), Json(false));
    }
    // victim.txt keeps its text, so neither start wrote through to it.
    std::ifstream victim(folder / "victim.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep me");
}

TEST_F(Recording, SoundServerKilledDuringARecording) {
    const fs::path output = folder / "killed.mp3";
    ASSERT_TRUE(start(output));
    std::this_thread::sleep_for(1500ms);
    ::testing::internal::CaptureStderr();
    // Kills the server mid-recording. The 700 ms give the recorder time to report the lost
    // connection on standard error.
    ASSERT_EQ(run("pulseaudio --kill"), 0);
    std::this_thread::sleep_for(700ms);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("❌ Recording error: Connection terminated (0x88890004)"),
              std::string::npos)
        << errors;
    // What was written before the loss stays, and the recorder still reports itself as recording
    // until it is stopped.
    const auto kept = fs::file_size(output);
    EXPECT_GT(kept, 10000u);
    EXPECT_EQ(recording(), Json(true));
    EXPECT_EQ(*stop(), Json("Recording stopped successfully"));
    // Stopping after the loss adds nothing to the file.
    EXPECT_EQ(fs::file_size(output), kept);

    // Without a sound server the start fails with the server's text.
    auto refused = start(folder / "no-server.mp3");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Failed to start recording: Connection refused (0x88890010)");
    EXPECT_EQ(recording(), Json(false));
    // A start refused for lack of a server creates no file.
    EXPECT_FALSE(fs::exists(folder / "no-server.mp3"));

    const char* config = std::getenv("WEXO_PULSE_CONFIG");
    ASSERT_NE(config, nullptr);
    // Restarts the server as a daemon that never exits when idle, loading only the test's
    // configuration file and logging into the runtime folder. The loop then polls pactl info up to
    // 50 times, 100 ms apart (five seconds in all), until the server answers.
    ASSERT_EQ(run(std::string("pulseaudio --daemonize=yes --exit-idle-time=-1 -n -F ") + config +
                  " --log-target=file:$XDG_RUNTIME_DIR/pa-restarted.log"),
              0);
    for (int i = 0; i < 50 && run("pactl info >/dev/null 2>&1") != 0; ++i) {
        std::this_thread::sleep_for(100ms);
    }
    // Recording works again after the restart: at least 0.8 s of a one-second recording.
    const auto sound = record(folder / "after.mp3", 1000ms);
    EXPECT_GT(sound.seconds(), 0.8);
}

// Output devices of one and six channels, made default for the test.
class OtherSink : public Recording {
  protected:
    // pactl load-module prints the new module's index, which is kept in module for unloading. The
    // null sink then becomes the default, which the tests expect the recorder to capture.
    void use_sink(const std::string& name, int rate, int channels) {
        module = output_of("pactl load-module module-null-sink sink_name=" + name + " rate=" +
                           std::to_string(rate) + " channels=" + std::to_string(channels));
        ASSERT_FALSE(module.empty());
        ASSERT_EQ(run("pactl set-default-sink " + name), 0);
    }
    // The base TearDown stops any recording first. Then the speaker sink becomes the default again
    // and the null sink is unloaded; an empty module means use_sink never loaded one.
    void TearDown() override {
        Recording::TearDown();
        if (!module.empty()) run("pactl set-default-sink speaker; pactl unload-module " + module);
    }
    std::string module;
};

TEST_F(OtherSink, OneChannelOutputPlaysAtItsTrueSpeed) {
    use_sink("monosink", 44100, 1);
    Process desktop_tone(
        {"paplay", "--device=monosink", tone("mono", 440, 0.3, 44100, 1).string()});
    std::this_thread::sleep_for(500ms);
    const auto sound = record(folder / "mono.mp3", 2000ms);
    EXPECT_EQ(sound.sample_rate, 44100);
    EXPECT_EQ(sound.channels, 1);
    EXPECT_NEAR(sound.seconds(), recorded_seconds, 0.2);
    // 22050 frames are half a second at 44100 Hz, or 220 cycles of 440 Hz. A tone found at 880 Hz
    // would mean the single channel played at twice its speed.
    EXPECT_NEAR(tone_amplitude(sound, 0, 440, 22050, 22050), 0.21, 0.03);
    EXPECT_LT(tone_amplitude(sound, 0, 880, 22050, 22050), 0.02);
}

TEST_F(OtherSink, SixChannelOutputIsRecordedAsTwoChannels) {
    use_sink("surround", 48000, 6);
    // No tone is played, because only the format and length are checked: a six-channel output
    // comes out as a two-channel file.
    const auto sound = record(folder / "surround.mp3", 1000ms);
    EXPECT_EQ(sound.sample_rate, 48000);
    EXPECT_EQ(sound.channels, 2);
    EXPECT_GT(sound.seconds(), 0.8);
}

TEST_F(Recording, WrongArgumentsTouchNoRecorder) {
    // Each bad outputPath is refused by argument parsing with its own cause. It prints nothing on
    // standard output and leaves the recorder idle.
    const std::pair<Json, std::string> cases[] = {
        {Json::object(), "command start_desktop_recording missing required key outputPath"},
        {{{"outputPath", nullptr}}, "invalid type: null, expected a string"},
        {{{"outputPath", 5}}, "invalid type: integer `5`, expected a string"},
    };
    for (const auto& [args, cause] : cases) {
        ::testing::internal::CaptureStdout();
        auto refused = app.call("start_desktop_recording", args);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(),
                  "invalid args `outputPath` for command `start_desktop_recording`: " + cause);
    }
    auto refused = app.call("read_audio_file", {{"path", nullptr}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "invalid args `path` for command `read_audio_file`: invalid type: "
              "null, expected a string");
    EXPECT_EQ(recording(), Json(false));
    // Keys that the commands do not read are ignored.
    EXPECT_EQ(*app.call("is_recording", {{"any", 1}}), Json(false));
    // With nothing recording, the stop still answers success.
    EXPECT_EQ(*app.call("stop_desktop_recording", {{"any", 1}}),
              Json("Recording stopped successfully"));
}

}  // namespace
}  // namespace wexo
