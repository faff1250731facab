/*
 * Tests make_private_folder under a fresh temporary root. Missing folders along the path are
 * created with mode 0700, intermediate ones included. An existing folder with wider permission
 * bits is narrowed to 0700 and keeps its contents. A regular file at the target path yields an
 * error whose text contains the path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/shell/private_folder.h"
#include "support/temp_folder.h"

namespace wexo::shell {
namespace {

mode_t mode_of(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so a plain directory compares equal to 0700.
    return status.st_mode & 07777;
}

TEST(PrivateFolder, MissingFoldersAreMadeOwnerOnly) {
    testing::TempFolder root("private-folder");
    const auto folder = root / "share" / "com.zandorvick.wexo-ai";
    ASSERT_TRUE(make_private_folder(folder.string()));
    EXPECT_EQ(mode_of(root / "share"), 0700u);
    EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(PrivateFolder, AWiderFolderIsTightenedAndKeepsItsFiles) {
    testing::TempFolder root("private-folder");
    for (mode_t wide : {0755, 0777, 0750, 0701}) {
        const auto folder = root / std::to_string(wide);
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), wide), 0);
        std::ofstream(folder / "storage") << "kept";
        ASSERT_TRUE(make_private_folder(folder.string())) << wide;
        EXPECT_EQ(mode_of(folder), 0700u) << wide;
        EXPECT_TRUE(std::filesystem::exists(folder / "storage"));
    }
}

TEST(PrivateFolder, AFileInTheWayIsAnError) {
    testing::TempFolder root("private-folder");
    std::ofstream(root / "taken") << "x";
    auto made = make_private_folder((root / "taken").string());
    ASSERT_FALSE(made);
    EXPECT_NE(made.error().find("taken"), std::string::npos) << made.error();
}

}  // namespace
}  // namespace wexo::shell
