#include "platform/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <ostream>

#include "support/temp_folder.h"

namespace wexo::platform {
namespace {

namespace fs = std::filesystem;

struct OpenCase {
    const char* name;
    // Makes what the path names in the folder; answers the path.
    std::function<std::string(const fs::path& folder)> make;
    int refusal;  // the error number, or 0 for a file that is read
};

void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.name;
}

fs::path regular(const fs::path& folder) {
    std::ofstream(folder / "file.mp3", std::ios::binary) << "ABC";
    return folder / "file.mp3";
}

fs::path linked(const fs::path& folder, const fs::path& target) {
    fs::create_symlink(target, folder / "link.mp3");
    return folder / "link.mp3";
}

// Lets an open that waits for a writer of the pipe go.
void release(const std::string& path) {
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
}

class OpenRegularFileTest : public ::testing::TestWithParam<OpenCase> {
  protected:
    testing::TempFolder folder{"wexo-regular"};
};

// What the path names when it is opened decides, and nothing waits: a pipe nobody writes is
// refused at once, as a folder and a device are.
TEST_P(OpenRegularFileTest, OpensOnlyARegularFileWithoutWaiting) {
    const OpenCase& c = GetParam();
    const std::string path = c.make(folder.path());
    auto opening = std::async(std::launch::async, [&] { return open_regular_file(path); });
    if (opening.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << path << " is still being opened";
        release(path);
    }
    auto file = opening.get();
    if (c.refusal != 0) {
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error(), c.refusal) << std::strerror(file.error());
        return;
    }
    ASSERT_TRUE(file) << std::strerror(file.error());
    EXPECT_EQ(file->size(), 3u);
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(read_to_end(*file, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ABC");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenRegularFileTest,
    ::testing::Values(
        OpenCase{"RegularFile", [](const fs::path& f) { return regular(f).string(); }, 0},
        OpenCase{"LinkToARegularFile",
                 [](const fs::path& f) { return linked(f, regular(f)).string(); }, 0},
        OpenCase{"Missing", [](const fs::path& f) { return (f / "missing.mp3").string(); }, ENOENT},
        OpenCase{"Folder", [](const fs::path& f) { return f.string(); }, EISDIR},
        OpenCase{"PipeNobodyWrites",
                 [](const fs::path& f) {
                     ::mkfifo((f / "pipe.mp3").c_str(), 0600);
                     return (f / "pipe.mp3").string();
                 },
                 EINVAL},
        OpenCase{"LinkToAPipe",
                 [](const fs::path& f) {
                     ::mkfifo((f / "pipe").c_str(), 0600);
                     return linked(f, f / "pipe").string();
                 },
                 EINVAL},
        OpenCase{"CharacterDevice", [](const fs::path&) { return std::string("/dev/null"); },
                 EINVAL},
        OpenCase{"LinkToACharacterDevice",
                 [](const fs::path& f) { return linked(f, "/dev/zero").string(); }, EINVAL}),
    [](const auto& param) { return std::string(param.param.name); });

// Opened by a session leader without a controlling terminal, a terminal would become its
// controlling one unless the open says otherwise. Tried in a child process of its own session.
TEST(OpenRegularFile, ATerminalIsRefusedWithoutBecomingTheControllingOne) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0) << std::strerror(errno);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 1: not refused as a terminal; 2: it became the controlling terminal.
        if (::setsid() < 0) ::_exit(3);
        auto file = open_regular_file(terminal);
        if (file || file.error() != EINVAL) ::_exit(1);
        const int controlling = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
        ::_exit(controlling >= 0 ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace wexo::platform
