/*
 * Opens a path read-only and keeps the descriptor only when fstat on that same descriptor shows a
 * regular file, then reads the file whole into a caller's vector. RegularFile owns the descriptor,
 * and a move leaves -1 behind so that only one destructor closes it. read_to_end fills the
 * vector's spare capacity in place and switches to a stack probe once that capacity is used up.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace wexo::platform {

RegularFile::RegularFile(RegularFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), size_(other.size_) {}

RegularFile::~RegularFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

Result<RegularFile, int> open_regular_file(const std::string& path) {
    // A regular file's reads never wait, so O_NONBLOCK can stay on.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return unexpected(errno);
    struct stat info {};
    int refusal = 0;
    if (::fstat(descriptor, &info) != 0) {
        refusal = errno;
    } else if (S_ISDIR(info.st_mode)) {
        refusal = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        refusal = EINVAL;
    }
    // The descriptor is closed on each refusal, so a failed open keeps nothing open.
    if (refusal != 0) {
        ::close(descriptor);
        return unexpected(refusal);
    }
    return RegularFile(descriptor, static_cast<std::size_t>(info.st_size));
}

Status<int> read_to_end(const RegularFile& file, std::vector<unsigned char>& bytes) {
    constexpr std::size_t kProbeSize = 64;
    for (;;) {
        const std::size_t filled = bytes.size();
        const bool full = filled == bytes.capacity();
        unsigned char probe[kProbeSize];
        if (!full) bytes.resize(bytes.capacity());
        unsigned char* target = full ? probe : bytes.data() + filled;
        const std::size_t room = full ? kProbeSize : bytes.size() - filled;
        const ssize_t count = ::read(file.descriptor(), target, room);
        const int error = errno;
        // The vector shrinks back to what was really read: with capacity 100, 40 bytes filled and
        // 25 read, its size becomes 65.
        if (!full) bytes.resize(filled + static_cast<std::size_t>(count > 0 ? count : 0));
        if (count == 0) return Ok{};
        if (count < 0) {
            if (error == EINTR) continue;
            return unexpected(error);
        }
        if (full) bytes.insert(bytes.end(), probe, probe + count);
    }
}

}  // namespace wexo::platform
