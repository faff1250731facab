/*
 * Tests read_audio_file, which reads the file at a path and answers its bytes as one Base64 text,
 * printing a start line and, on success, a byte count to standard output. The fixture writes files
 * into a temporary folder, and its read helper captures standard output around each call, so every
 * test can check the answer and the printed lines together. Failures must carry the system's error
 * text after a fixed prefix. Pipes and devices must be refused without waiting. A file still being
 * written is read as far as it goes.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "lib/recording_commands.h"
#include "support/named_pipe.h"
#include "support/temp_folder.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;

class ReadAudioFile : public ::testing::Test {
  protected:
    // The ofstream is a temporary that is destroyed at the end of the statement, so the bytes are
    // flushed and the file closed before the path is handed to the reader.
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // Capturing starts just before the call and ends just after it, so out holds only what this
    // one call printed; a test that calls read twice sees only the second call's lines.
    CommandResult read(const std::string& path) {
        ::testing::internal::CaptureStdout();
        auto answer = read_audio_file(path);
        out = ::testing::internal::GetCapturedStdout();
        return answer;
    }

    // Members are initialized in declaration order, and folder is a reference bound to
    // temp.path(), so temp must stay declared before folder.
    testing::TempFolder temp{"wexo-read"};
    const fs::path& folder = temp.path();
    std::string out;
};

TEST_F(ReadAudioFile, SmallFilesArePadded) {
    // One case for each length modulo 3: empty input gives an empty text, one byte gives two
    // characters and "==", two bytes give one "=", and three need no padding. The two-byte case
    // checks that '+' and '/' of the standard alphabet are used.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},        {"A", "QQ=="},        {"AB", "QUI="},
        {"ABC", "QUJD"}, {"ABCD", "QUJDRA=="}, {std::string("\xfb\xff", 2), "+/8="},
    };
    for (const auto& [bytes, text] : cases) {
        // Each case reuses the same name, and the ofstream truncates, so no bytes from an earlier
        // case remain.
        const std::string path = write("f.txt", bytes);
        auto answer = read(path);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, Json(text));
        // The printed count is the raw byte count, not the length of the Base64 text.
        EXPECT_EQ(out, "📖 Reading audio file: " + path +
                           "\n✅ File read: " + std::to_string(bytes.size()) + " bytes\n");
    }
}

TEST_F(ReadAudioFile, LargeFileIsOneTextWithoutLineBreaks) {
    // 100003 bytes is 33334 full groups plus one byte, so the text is 4 * 33335 = 133340
    // characters and ends in "==".
    std::string bytes(100003, '\0');
    // The pattern takes values 0 to 250 and so includes NUL and bytes above 0x7f.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7919 % 251);
    auto answer = read(write("large.bin", bytes));
    ASSERT_TRUE(answer);
    const std::string text = answer->get<std::string>();
    ASSERT_EQ(text.size(), 4 * ((bytes.size() + 2) / 3));
    // Any line wrapping, as some Base64 encoders add, would fail this check.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // EVP_DecodeBlock writes 3 bytes for every 4 characters, padding included, so 133340
    // characters give 100005 bytes; the resize drops the two bytes that stand for the padding.
    std::string decoded(text.size() / 4 * 3, '\0');
    EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    decoded.resize(bytes.size());
    EXPECT_EQ(decoded, bytes);
}

TEST_F(ReadAudioFile, UnchangedFileIsReadIntoABufferOfItsSize) {
    const std::string bytes(100003, 'x');
    auto read = read_whole_file(write("sized.bin", bytes));
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read->begin(), read->end()), bytes);
    // A capacity of exactly 100003 shows the buffer was sized from the file up front rather than
    // grown while reading.
    EXPECT_EQ(read->capacity(), bytes.size());
}

TEST_F(ReadAudioFile, FailuresCarryTheSystemText) {
    // A missing file and a missing parent folder give the same text; the folder and the path with
    // an embedded NUL each expect their own.
    const std::pair<std::string, std::string> cases[] = {
        {(folder / "missing.mp3").string(), "No such file or directory (os error 2)"},
        {(folder / "no" / "such.mp3").string(), "No such file or directory (os error 2)"},
        {folder.string(), "Is a directory (os error 21)"},
        {(folder / "a").string() + std::string(1, '\0') + "b",
         "strings passed to WinAPI cannot contain NULs"},
    };
    for (const auto& [path, text] : cases) {
        auto answer = read(path);
        ASSERT_FALSE(answer) << path;
        EXPECT_EQ(answer.error(), "Failed to read file: " + text);
        // On failure only the first line is printed; the "File read" line never appears.
        EXPECT_EQ(out, "📖 Reading audio file: " + path + "\n");
    }
}

// A pipe nobody writes would hold the worker in the open for good, and a device such as
// /dev/zero never ends.
TEST_F(ReadAudioFile, AnythingButARegularFileIsRefusedWithoutWaiting) {
    const testing::NamedPipe pipe(folder / "pipe.mp3");
    for (const std::string& path : {pipe.path().string(), std::string("/dev/null")}) {
        // The read runs on its own thread so that a call that blocks is caught by the timeout
        // instead of hanging the whole test.
        auto reading = std::async(std::launch::async, [&] { return read(path); });
        if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << path << " is still being opened or read";
            // The pipe is released so that the stuck call can end and reading.get() below does not
            // wait for good.
            pipe.release();
        }
        auto answer = reading.get();
        ASSERT_FALSE(answer) << path;
        EXPECT_EQ(answer.error(), "Failed to read file: Invalid argument (os error 22)");
        EXPECT_EQ(out, "📖 Reading audio file: " + path + "\n");
    }
}

// The writer keeps the file open between the two reads; "ABC" gives "QUJD" and, after "DEF" is
// flushed, a second read gives "QUJDREVG", so each call reads the file afresh.
TEST_F(ReadAudioFile, FileStillBeingWrittenIsReadSoFar) {
    const fs::path path = folder / "growing.mp3";
    std::ofstream writer(path, std::ios::binary);
    writer << "ABC" << std::flush;
    auto answer = read(path.string());
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, Json("QUJD"));
    writer << "DEF" << std::flush;
    EXPECT_EQ(*read(path.string()), Json("QUJDREVG"));
}

}  // namespace
}  // namespace wexo
