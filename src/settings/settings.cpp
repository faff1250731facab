#include "settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include "common/bounded_json.h"
#include "common/diagnostic_line.h"
#include "common/json.h"
#include "common/random_bytes.h"
#include "common/result.h"
#include "platform/os_error.h"
#include "platform/regular_file.h"
#include "platform/shell/private_folder.h"

namespace wexo {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaultDatabaseUrl = "postgresql://postgres@localhost:5432/wexo_ai";
constexpr std::string_view kDefaultGithubApiBaseUrl = "https://api.github.com";
constexpr std::size_t kGeneratedKeyBytes = 32;

struct Entry {
    std::string Settings::*field;
    const char* key;
    const char* variable;
    // A key of the program's own: generated when missing and stored in the file.
    bool generated = false;
};

constexpr std::array<Entry, 6> kEntries{{
    {&Settings::default_database_url, "default_database_url", "WEXO_DEFAULT_DATABASE_URL"},
    {&Settings::token_signing_key, "token_signing_key", "WEXO_TOKEN_SIGNING_KEY", true},
    {&Settings::token_encryption_key, "token_encryption_key", "WEXO_TOKEN_ENCRYPTION_KEY", true},
    {&Settings::agent_base_url, "agent_base_url", "WEXO_AGENT_BASE_URL"},
    {&Settings::agent_api_key, "agent_api_key", "WEXO_AGENT_API_KEY"},
    {&Settings::github_api_base_url, "github_api_base_url", "WEXO_GITHUB_API_BASE_URL"},
}};

std::string system_error(std::string_view what) {
    return std::string(what) + ": " + platform::os_error_text(errno);
}

// XDG: a config home that is unset, empty or relative is ignored.
fs::path settings_path() {
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    fs::path folder;
    if (config_home && fs::path(config_home).is_absolute()) {
        folder = config_home;
    } else {
        const char* home = std::getenv("HOME");
        folder = fs::path(home ? home : "") / ".config";
    }
    return folder / "wexo-ai" / "settings.json";
}

// The file's object; none when the file is missing. A file that is not a JSON object is an
// error, so that nothing is written over it; so is anything but a regular file, whose read could
// wait for good (a pipe nobody writes). What was opened is checked, not the path beforehand, so
// that a pipe put in the file's place meanwhile is refused as well.
Result<Json> read_file(const fs::path& path) {
    auto file = platform::open_regular_file(path.string());
    if (!file) {
        if (file.error() == ENOENT || file.error() == ENOTDIR) return Json::object();
        if (file.error() == EISDIR || file.error() == EINVAL) {
            return failure(path.string() + " is not a regular file");
        }
        return failure("cannot open " + path.string() + ": " +
                       platform::os_error_text(file.error()));
    }
    std::vector<unsigned char> bytes;
    if (auto read = platform::read_to_end(*file, bytes); !read) {
        return failure("cannot read " + path.string() + ": " +
                       platform::os_error_text(read.error()));
    }
    // Bounded, since the object is written back, and writing is recursive.
    auto content = parse_bounded_json(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kMaxJsonDepth);
    if (!content || !content->is_object()) {
        return failure(path.string() + " does not hold a JSON object");
    }
    return std::move(*content);
}

// Written to a private temporary file beside it and renamed over it, so that a reader sees
// the old or the new file, never a part; readable by the owner only, in a folder that only the
// owner may enter.
Status<> write_file(const fs::path& path, const Json& content) {
    if (auto folder = shell::make_private_folder(path.parent_path().string()); !folder) {
        return folder;
    }
    std::string temporary = path.string() + ".XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return failure(system_error("cannot create " + temporary));
    const std::string text = content.dump(2) + "\n";
    bool written = ::fchmod(descriptor, 0600) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t count = ::write(descriptor, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        written = count > 0;
        if (written) done += static_cast<std::size_t>(count);
    }
    written = written && ::fsync(descriptor) == 0;
    std::string cause = written ? "" : system_error("cannot write " + temporary);
    ::close(descriptor);
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        cause = system_error("cannot replace " + path.string());
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return failure(cause);
    }
    return Ok{};
}

std::string random_key() {
    std::array<unsigned char, kGeneratedKeyBytes> bytes{};
    if (!fill_random(bytes)) throw std::runtime_error("the system's random source failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char byte : bytes) {
        key += kHex[byte >> 4];
        key += kHex[byte & 0x0F];
    }
    return key;
}

}  // namespace

Settings load_settings() {
    Settings loaded;
    loaded.default_database_url = kDefaultDatabaseUrl;
    loaded.github_api_base_url = kDefaultGithubApiBaseUrl;
    const fs::path path = settings_path();
    auto file = read_file(path);
    if (!file) print_line(std::cerr, "Failed to read settings: ", file.error());
    for (const auto& entry : kEntries) {
        if (file) {
            if (auto value = file->find(entry.key); value != file->end() && value->is_string()) {
                loaded.*entry.field = value->get<std::string>();
            }
        }
        if (const char* value = std::getenv(entry.variable); value && *value) {
            loaded.*entry.field = value;
        }
    }
    bool generated = false;
    for (const auto& entry : kEntries) {
        if (!entry.generated || !(loaded.*entry.field).empty()) continue;
        loaded.*entry.field = random_key();
        if (file) (*file)[entry.key] = loaded.*entry.field;
        generated = true;
    }
    // A broken settings file is left as it is; the keys then last for this run only.
    if (generated && file) {
        if (auto stored = write_file(path, *file); !stored) {
            print_line(std::cerr, "Failed to store the generated keys: ", stored.error());
        }
    }
    return loaded;
}

}  // namespace wexo
