#include "support/named_pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace wexo::testing {

NamedPipe::NamedPipe(std::filesystem::path path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make the pipe " + path_.string());
    }
}

NamedPipe::~NamedPipe() {
    release();
    ::unlink(path_.c_str());
}

// Without a reader the open fails at once (ENXIO), and there is nobody to let go.
void NamedPipe::release() const {
    const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
}

}  // namespace wexo::testing
