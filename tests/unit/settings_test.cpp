/*
 * Tests load_settings, which builds Settings from a JSON file in the user's config folder, lets
 * environment variables override file values and falls back to defaults for the rest. When a
 * signing or encryption key is missing, a random one is generated and written back into the file,
 * keeping the other fields, with the file and its folder private to the owner. A file that is
 * broken or is not a regular file is warned about on standard error and left as it is, and a pipe
 * in its place must never block the load. The fixture gives each test a fresh temporary root,
 * points XDG_CONFIG_HOME and HOME into it, clears the other variables and restores them all
 * afterwards.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "common/json.h"
#include "support/named_pipe.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;

// Every variable the fixture saves, unsets and restores; any variable left out keeps whatever
// value the environment running the tests gives it.
constexpr const char* kVariables[] = {"XDG_CONFIG_HOME",           "HOME",
                                      "WEXO_DEFAULT_DATABASE_URL", "WEXO_TOKEN_SIGNING_KEY",
                                      "WEXO_TOKEN_ENCRYPTION_KEY", "WEXO_AGENT_BASE_URL",
                                      "WEXO_AGENT_API_KEY",        "WEXO_GITHUB_API_BASE_URL"};

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets its own config folder and a clean environment, restored afterwards.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of pattern;
        // root_ then takes the name it created.
        std::string pattern = (fs::temp_directory_path() / "wexo-settings.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // An unset variable is saved as nullopt, so TearDown unsets it again instead of
            // setting it to an empty text.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("HOME", (root_ / "home").c_str(), 1);
    }
    // Restores each saved variable and deletes the whole root, config and home folders included.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        fs::remove_all(root_);
    }

    // The path load_settings is expected to use while XDG_CONFIG_HOME is the absolute folder that
    // SetUp gives it.
    fs::path file() const { return root_ / "config" / "wexo-ai" / "settings.json"; }
    void write(const std::string& text) const {
        fs::create_directories(file().parent_path());
        std::ofstream(file()) << text;
    }
    Json read() const { return Json::parse(read_text(file())); }

    fs::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Only the variables set below override: agent_base_url and token_encryption_key come from the
// environment, the rest from the file, and github_api_base_url is absent from the file and so
// comes from its variable.
TEST_F(SettingsTest, FileValuesAndEnvironmentOverrides) {
    write(R"({"default_database_url": "postgresql://file/db", "agent_base_url": "https://file",
              "agent_api_key": "file-key", "token_signing_key": "file-secret",
              "token_encryption_key": "file-secret-2"})");
    ::setenv("WEXO_AGENT_BASE_URL", "https://env", 1);
    ::setenv("WEXO_TOKEN_ENCRYPTION_KEY", "env-secret", 1);
    ::setenv("WEXO_GITHUB_API_BASE_URL", "http://127.0.0.1:9", 1);
    const Settings loaded = load_settings();
    EXPECT_EQ(loaded.default_database_url, "postgresql://file/db");
    EXPECT_EQ(loaded.agent_base_url, "https://env");
    EXPECT_EQ(loaded.agent_api_key, "file-key");
    EXPECT_EQ(loaded.token_signing_key, "file-secret");
    EXPECT_EQ(loaded.token_encryption_key, "env-secret");
    EXPECT_EQ(loaded.github_api_base_url, "http://127.0.0.1:9");
}

// With no file and no variables every field takes its default; agent values are empty.
TEST_F(SettingsTest, DefaultsWithoutAFile) {
    const Settings loaded = load_settings();
    EXPECT_EQ(loaded.default_database_url, "postgresql://postgres@localhost:5432/wexo_ai");
    EXPECT_EQ(loaded.agent_base_url, "");
    EXPECT_EQ(loaded.agent_api_key, "");
    EXPECT_EQ(loaded.github_api_base_url, "https://api.github.com");
}

// The generated key is 64 lowercase hex characters, the unknown "extra" field survives the write,
// the file mode is 0600 and a second load reuses the stored key instead of generating another.
TEST_F(SettingsTest, AMissingSigningKeyIsGeneratedAndStoredPrivately) {
    write(R"({"agent_api_key": "kept", "extra": {"also": "kept"}})");
    const Settings first = load_settings();
    EXPECT_EQ(first.token_signing_key.size(), 64u);
    EXPECT_EQ(first.token_signing_key.find_first_not_of("0123456789abcdef"), std::string::npos);
    const Json stored = read();
    EXPECT_EQ(stored["token_signing_key"], first.token_signing_key);
    EXPECT_EQ(stored["agent_api_key"], "kept");
    EXPECT_EQ(stored["extra"]["also"], "kept");
    struct stat status {};
    ASSERT_EQ(::stat(file().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(load_settings().token_signing_key, first.token_signing_key);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()),
              1);
}

// With only the encryption key missing, the file afterwards holds exactly the two keys. Once the
// file is gone both are generated, and each differs from the other and from the earlier one.
TEST_F(SettingsTest, AMissingEncryptionKeyIsGeneratedApartAndStoredBesideTheSigningKey) {
    write(R"({"token_signing_key": "file-secret"})");
    const Settings first = load_settings();
    EXPECT_EQ(first.token_signing_key, "file-secret");
    EXPECT_EQ(first.token_encryption_key.size(), 64u);
    EXPECT_EQ(first.token_encryption_key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(read(), Json({{"token_signing_key", "file-secret"},
                            {"token_encryption_key", first.token_encryption_key}}));
    EXPECT_EQ(load_settings().token_encryption_key, first.token_encryption_key);

    fs::remove(file());
    const Settings both = load_settings();
    EXPECT_NE(both.token_encryption_key, both.token_signing_key);
    EXPECT_NE(both.token_encryption_key, first.token_encryption_key);
    EXPECT_EQ(read()["token_encryption_key"], both.token_encryption_key);
    EXPECT_EQ(read()["token_signing_key"], both.token_signing_key);
}

// Two installations starting from no file get different keys, so generation does not depend on
// fixed input.
TEST_F(SettingsTest, KeysDifferBetweenInstallations) {
    const std::string first = load_settings().token_signing_key;
    fs::remove(file());
    EXPECT_NE(load_settings().token_signing_key, first);
}

// Whatever the umask, and whether the folder was there or not, the stored keys' folder is the
// owner's alone.
TEST_F(SettingsTest, TheFolderOfTheStoredKeysIsPrivate) {
    // Umask 002 would leave new folders group-writable, and the folder made before the load is
    // 0775; both must end at 0700.
    const mode_t umask_before = ::umask(002);
    for (const bool existed : {false, true}) {
        fs::remove_all(file().parent_path());
        if (existed) {
            fs::create_directories(file().parent_path());
            fs::permissions(file().parent_path(), fs::perms(0775));
        }
        load_settings();
        struct stat status {};
        ASSERT_EQ(::stat(file().parent_path().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u)
            << (existed ? "a folder made before" : "a new folder");
        EXPECT_TRUE(fs::exists(file()));
    }
    ::umask(umask_before);
}

// A relative XDG_CONFIG_HOME is not used; the file goes under HOME/.config instead.
TEST_F(SettingsTest, TheFolderFallsBackToHomeConfig) {
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
    const std::string key = load_settings().token_signing_key;
    const auto fallback = root_ / "home" / ".config" / "wexo-ai" / "settings.json";
    EXPECT_EQ(Json::parse(read_text(fallback))["token_signing_key"], key);
}

// A signing key from the environment is not stored, so the file holds only the generated
// encryption key; with both keys from the environment no file is created at all.
TEST_F(SettingsTest, AKeyFromTheEnvironmentIsNotWritten) {
    ::setenv("WEXO_TOKEN_SIGNING_KEY", "env-secret", 1);
    const Settings signing_only = load_settings();
    EXPECT_EQ(signing_only.token_signing_key, "env-secret");
    EXPECT_EQ(read(), Json({{"token_encryption_key", signing_only.token_encryption_key}}));

    fs::remove(file());
    ::setenv("WEXO_TOKEN_ENCRYPTION_KEY", "env-secret-2", 1);
    EXPECT_EQ(load_settings().token_encryption_key, "env-secret-2");
    EXPECT_FALSE(fs::exists(file()));
}

// Nested too deep for writing back, which is recursive, so it is refused like broken JSON.
std::string deeply_nested_object() {
    // An object holding 100000 nested arrays, far past what writing back can take.
    constexpr std::size_t depth = 100'000;
    return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Each broken text leads to a warning, the default database URL and a freshly generated key, and
// the file is left byte for byte as written, so no key is stored into it.
TEST_F(SettingsTest, ABrokenFileIsLeftAlone) {
    for (const std::string& text : {std::string("{ not json"), deeply_nested_object()}) {
        write(text);
        ::testing::internal::CaptureStderr();
        const Settings loaded = load_settings();
        const std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded.token_signing_key.size(), 64u);
        EXPECT_EQ(loaded.default_database_url, "postgresql://postgres@localhost:5432/wexo_ai");
        EXPECT_NE(warning.find("does not hold a JSON object"), std::string::npos) << warning;
        EXPECT_EQ(read_text(file()), text);
    }
}

// A pipe nobody writes would hold start-up in its open for good.
TEST_F(SettingsTest, ASettingsFileThatIsNoRegularFileIsLeftAloneWithoutWaiting) {
    fs::create_directories(file().parent_path());
    const testing::NamedPipe pipe(file());
    ::testing::internal::CaptureStderr();
    // Loading runs on its own thread so that an open blocked on the pipe is caught by the timeout
    // instead of hanging the test.
    auto loading = std::async(std::launch::async, load_settings);
    if (loading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the settings file is still being opened or read";
        pipe.release();
    }
    const Settings loaded = loading.get();
    const std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded.token_signing_key.size(), 64u);
    EXPECT_EQ(loaded.default_database_url, "postgresql://postgres@localhost:5432/wexo_ai");
    EXPECT_EQ(warning, "Failed to read settings: " + file().string() + " is not a regular file\n");
    // The pipe is still at the path, so the refusal neither removed nor replaced it.
    EXPECT_TRUE(fs::is_fifo(file()));
}

// The path is swapped between a regular file and a pipe nobody writes, as fast as it can be, while
// the settings are loaded: each load reads the file or refuses the pipe, and none waits on it.
TEST_F(SettingsTest, APipeSwappedInForTheFileIsRefusedWithoutWaiting) {
    // Both keys are present, so no load needs to write; a load that reads the file gets k1, and
    // one that meets the pipe generates keys instead.
    const std::string keys = R"({"token_signing_key": "k1", "token_encryption_key": "k2"})";
    write(keys);
    const fs::path folder = file().parent_path();
    // The hard link keeps the file's contents alive under "regular" while the path is renamed
    // over.
    fs::create_hard_link(file(), folder / "regular");
    const testing::NamedPipe pipe(folder / "pipe");
    std::atomic<bool> done{false};
    // Each swap links one of the two under a spare name and renames that over the path.
    std::thread swapper([&] {
        const fs::path spare = folder / "spare";
        for (bool to_pipe = true; !done; to_pipe = !to_pipe) {
            ::unlink(spare.c_str());
            // rename replaces the path in one step, so each load finds either the file or the pipe
            // there, never nothing.
            if (::link((folder / (to_pipe ? "pipe" : "regular")).c_str(), spare.c_str()) == 0) {
                ::rename(spare.c_str(), file().c_str());
            }
        }
    });
    ::testing::internal::CaptureStderr();
    int read_files = 0;
    for (int load = 0; load < 300; ++load) {
        auto loading = std::async(std::launch::async, load_settings);
        if (loading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "load " << load << " still waits on the pipe";
            pipe.release();
        }
        // Counting loads that got k1 shows that the regular file was actually read, not only
        // refused.
        if (loading.get().token_signing_key == "k1") ++read_files;
    }
    done = true;
    swapper.join();
    std::istringstream warnings(::testing::internal::GetCapturedStderr());
    for (std::string line; std::getline(warnings, line);) {
        // Any other warning, such as a failed or partial read, would fail here.
        EXPECT_EQ(line, "Failed to read settings: " + file().string() + " is not a regular file");
    }
    EXPECT_GT(read_files, 0);
    // The keys file is unchanged after all 300 loads.
    EXPECT_EQ(read_text(folder / "regular"), keys);
}

}  // namespace
}  // namespace wexo
