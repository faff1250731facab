#pragma once

#include <filesystem>

namespace wexo::testing {

// A named pipe that nobody writes. `release` lets a reader that waits on it go: it opens the pipe
// for writing and closes it at once, so that a waiting open returns and its read ends. Destruction
// releases it and removes it.
class NamedPipe {
  public:
    explicit NamedPipe(std::filesystem::path path);
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;
    ~NamedPipe();

    const std::filesystem::path& path() const { return path_; }
    void release() const;

  private:
    std::filesystem::path path_;
};

}  // namespace wexo::testing
