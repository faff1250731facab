#pragma once

// Reading regular files, whatever the path names by the time it is opened.

#include <cstddef>
#include <string>
#include <vector>

#include "common/result.h"

namespace wexo::platform {

// A regular file open for reading; closed when it goes.
class RegularFile {
  public:
    RegularFile(int descriptor, std::size_t size) : descriptor_(descriptor), size_(size) {}
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    ~RegularFile();

    int descriptor() const { return descriptor_; }
    // Its size when it was opened.
    std::size_t size() const { return size_; }

  private:
    int descriptor_;
    std::size_t size_;
};

// Opens the path for reading without waiting (a pipe nobody writes) and without taking a
// terminal as the controlling one, then checks what was opened, so that nothing put in the
// path's place after a check is read. Fails with the system's error number: EISDIR for a folder,
// EINVAL for anything else but a regular file (a pipe, a socket, a device).
Result<RegularFile, int> open_regular_file(const std::string& path);

// Appends the file's bytes to `bytes` up to the end it has at that moment. Room reserved
// beforehand is filled first; once it is full, a small probe tells the end of the file from
// bytes added meanwhile, so that a file of the reserved size never grows the buffer. Fails with
// the system's error number; throws std::bad_alloc when the buffer cannot grow.
Status<int> read_to_end(const RegularFile& file, std::vector<unsigned char>& bytes);

}  // namespace wexo::platform
