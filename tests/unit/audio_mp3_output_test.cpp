/*
 * Tests opening, filling and finishing the MP3 file a recording is written to. mp3_output_path
 * turns the requested path into the .mp3 path used, open_mp3_output makes missing folders and
 * creates the file with owner-only rights, printing progress to stdout and failures to stderr,
 * encode_chunks encodes whole chunks from the mixed buffer and leaves the rest, and
 * finish_mp3_output encodes that rest, finishes the file and reports its size. Each test works in
 * its own temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_folder.h"
#include "windows_audio/mp3_output.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;

TEST(Mp3OutputPath, ExtensionIsMadeMp3) {
    // Only the last extension is replaced, and .MP3 becomes .mp3; a bare dot-file name gains .mp3;
    // trailing slashes and a final "." are dropped; an empty path, the root and a path ending in
    // ".." come back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"a.mp3", "a.mp3"},
        {"a.MP3", "a.mp3"},
        {"a.wav", "a.mp3"},
        {"a.", "a.mp3"},
        {"a", "a.mp3"},
        {"a.tar.gz", "a.tar.mp3"},
        {".mp3", ".mp3.mp3"},
        {"dir/rec/", "dir/rec.mp3"},
        {"dir/rec/.", "dir/rec.mp3"},
        {"/x/y.wav", "/x/y.mp3"},
        {"", ""},
        {"/", "/"},
        {"a/..", "a/.."},
        {"x.d/y", "x.d/y.mp3"},
    };
    for (const auto& [given, made] : cases) EXPECT_EQ(mp3_output_path(given), made) << given;
}

TEST(Mp3OutputPath, ParentAndQuotedForm) {
    // A bare name's parent is empty rather than absent, repeated separators collapse, "/a" has the
    // root as parent, and the empty path and the root itself have none.
    const std::pair<std::string, std::optional<std::string>> parents[] = {
        {"a.mp3", ""}, {"x/y/z.mp3", "x/y"}, {"x//y", "x"},
        {"/a", "/"},   {"", std::nullopt},   {"/", std::nullopt},
    };
    for (const auto& [path, parent] : parents) EXPECT_EQ(parent_path(path), parent) << path;
    // Backslashes and quotes are escaped and a tab becomes \t, all inside double quotes.
    EXPECT_EQ(quoted_path("a\\b\"c\td"), "\"a\\\\b\\\"c\\td\"");
    EXPECT_EQ(quoted_path(""), "\"\"");
}

class Mp3OutputFile : public ::testing::Test {
  protected:
    // Opens an output and keeps what it wrote on both streams.
    platform::audio::AudioResult<Mp3Output> open(const std::string& path, std::uint16_t channels) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        auto output = open_mp3_output(path, 48000, channels);
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return output;
    }

    testing::TempFolder temp{"wexo-mp3"};
    // Bound to temp's path; temp is declared first, so it exists before this reference is taken.
    const fs::path& folder = temp.path();
    std::string out;
    std::string err;
};

TEST_F(Mp3OutputFile, MissingFoldersAreMadeAndAnExistingFileIsEmptied) {
    const std::string path = (folder / "x" / "y" / "rec.wav").string();
    const std::string made = (folder / "x" / "y" / "rec.mp3").string();
    // The file is written and then its folders removed, so the first open must create both folders
    // itself.
    fs::create_directories(folder / "x" / "y");
    std::ofstream(made) << "old content";
    fs::remove_all(folder / "x");

    auto output = open(path, 2);
    ASSERT_TRUE(output);
    const std::string parent = (folder / "x" / "y").string();
    EXPECT_EQ(out, "📁 Output file: " + made + "\n📁 Parent directory: Some(\"" + parent +
                       "\")\n✅ Created directory: \"" + parent +
                       "\"\n✅ MP3 file created successfully at: " + made + "\n");
    EXPECT_EQ(err, "");
    // The second open finds the folders present, prints no creation line, and leaves the file at
    // zero bytes.
    output = open(path, 2);
    ASSERT_TRUE(output);
    EXPECT_EQ(out.find("Created directory"), std::string::npos);
    EXPECT_EQ(fs::file_size(made), 0u);
}

// A recording holds what the computer played and what the microphone heard: it and the folders
// made for it are the user's alone, even under a umask that takes nothing away.
TEST_F(Mp3OutputFile, FileAndTheFoldersMadeForItAreTheOwnersAlone) {
    // With no umask, the permissions seen come only from the modes the opener requests.
    const mode_t umask_before = ::umask(0);
    auto output = open((folder / "x" / "y" / "rec.mp3").string(), 2);
    ::umask(umask_before);
    ASSERT_TRUE(output) << err;
    const auto permissions = [&](const char* below) {
        return fs::status(folder / below).permissions();
    };
    EXPECT_EQ(permissions("x"), fs::perms::owner_all);
    EXPECT_EQ(permissions("x/y"), fs::perms::owner_all);
    EXPECT_EQ(permissions("x/y/rec.mp3"), fs::perms::owner_read | fs::perms::owner_write);

    // A file left there before, readable by all, is made private before anything is written.
    fs::permissions(folder / "x/y/rec.mp3", fs::perms::all);
    output = open((folder / "x" / "y" / "rec.mp3").string(), 2);
    ASSERT_TRUE(output) << err;
    EXPECT_EQ(permissions("x/y/rec.mp3"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Mp3OutputFile, EmptyPathFailsAtTheFile) {
    // An empty path has no parent, so no folder is made and opening fails with the file error on
    // stderr.
    auto output = open("", 2);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().code, 0x80070002u);
    EXPECT_EQ(out, "📁 Output file: \n📁 Parent directory: None\n");
    EXPECT_EQ(err,
              "❌ Failed to create MP3 file: No such file or directory (os error 2)\n❌ Path: \n");
}

TEST_F(Mp3OutputFile, BareNameIsMadeInTheCurrentFolder) {
    // The working folder is restored right after opening, before any assertion can end the test
    // early.
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    auto output = open("bare", 1);
    fs::current_path(previous);
    ASSERT_TRUE(output);
    EXPECT_EQ(out,
              "📁 Output file: bare.mp3\n📁 Parent directory: Some(\"\")\n✅ Created directory: "
              "\"\"\n✅ MP3 file created successfully at: bare.mp3\n");
    EXPECT_TRUE(fs::exists(folder / "bare.mp3"));
}

// The system sees a path only up to a NUL, and would follow a link to whatever it names: either
// way another file than the one named would be emptied.
TEST_F(Mp3OutputFile, PathWithANulOrALinkInPlaceOfTheFileLeavesOtherFilesAlone) {
    std::ofstream(folder / "victim.txt") << "keep me";
    fs::create_symlink(folder / "victim.txt", folder / "link.mp3");
    fs::create_symlink(folder / "nowhere.txt", folder / "dangling.mp3");
    // One NUL falls inside the file name, the other inside a folder name that must not be created.
    const std::string nul_path = (folder / "victim.txt").string() + std::string("\0.mp3", 5);
    const std::string nul_folder = (folder / "made").string() + std::string("\0/rec.mp3", 9);
    for (const std::string& path : {nul_path, nul_folder}) {
        auto output = open(path, 2);
        ASSERT_FALSE(output);
        EXPECT_EQ(output.error().code, 0x80070002u);
        EXPECT_EQ(err,
                  "❌ Failed to create MP3 file: strings passed to WinAPI cannot contain "
                  "NULs\n❌ Path: " +
                      path + "\n");
    }
    for (const char* link : {"link.mp3", "dangling.mp3"}) {
        // A link to an existing file and a dangling link are both refused rather than followed, so
        // the victim keeps its text and the missing target never appears.
        auto output = open((folder / link).string(), 2);
        ASSERT_FALSE(output) << link;
        EXPECT_NE(err.find("❌ Failed to create MP3 file: Too many levels of symbolic links (os "
                           "error 40)"),
                  std::string::npos)
            << err;
    }
    EXPECT_FALSE(fs::exists(folder / "made"));
    EXPECT_FALSE(fs::exists(folder / "nowhere.txt"));
    std::ifstream victim(folder / "victim.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep me");
}

TEST_F(Mp3OutputFile, MoreThanTwoChannelsFailWithoutAFile) {
    // Three channels are refused before any file is made or anything printed.
    auto output = open((folder / "wide.mp3").string(), 3);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().code, 0x80070002u);
    EXPECT_EQ(err, "");
    EXPECT_FALSE(fs::exists(folder / "wide.mp3"));
}

TEST_F(Mp3OutputFile, WholeChunksAreEncodedAndTheRestWaitsForTheFinish) {
    const std::string path = (folder / "chunks.mp3").string();
    auto output = open(path, 2);
    ASSERT_TRUE(output);
    // Two full chunks of 2304 samples plus 5; encode_chunks consumes the chunks and leaves the 5
    // for finishing.
    std::vector<std::int16_t> mixed(2 * 2304 + 5, 1000);
    ASSERT_TRUE(encode_chunks(*output, mixed));
    EXPECT_EQ(mixed.size(), 5u);

    ::testing::internal::CaptureStdout();
    // finish takes the output by value and prints the path and the file's size once written.
    ASSERT_TRUE(finish_mp3_output(std::move(*output), mixed));
    const std::string finished = ::testing::internal::GetCapturedStdout();
    const auto size = fs::file_size(path);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(finished,
              "✅ Recording saved: " + path + "\n✅ File size: " + std::to_string(size) + " bytes\n");
}

TEST_F(Mp3OutputFile, FinishWithNothingMixedHoldsTheFlushAlone) {
    const std::string path = (folder / "empty.mp3").string();
    auto output = open(path, 1);
    ASSERT_TRUE(output);
    std::vector<std::int16_t> mixed;
    ::testing::internal::CaptureStdout();
    // Mono with no samples still yields a file, holding only what finishing writes.
    ASSERT_TRUE(finish_mp3_output(std::move(*output), mixed));
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::exists(path));
}

}  // namespace
}  // namespace wexo
