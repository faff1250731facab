/*
 * Creates the folder and any missing parents with mode 0700, then opens the folder itself and, if
 * it still grants group or other access, clears those bits through the open descriptor. Each
 * failing step returns a Status naming that step and the system's error text.
 */
#include "platform/shell/private_folder.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.h"

namespace wexo::shell {

Status<> make_private_folder(const std::string& path) {
    constexpr mode_t kOwnerOnly = 0700;
    if (g_mkdir_with_parents(path.c_str(), kOwnerOnly) != 0) {
        return failure("cannot create " + path + ": " + platform::os_error_text(errno));
    }
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return failure("cannot open " + path + ": " + platform::os_error_text(errno));
    struct stat status {};
    bool done = ::fstat(folder, &status) == 0;
    if (done && (status.st_mode & 077) != 0)
        done = ::fchmod(folder, status.st_mode & kOwnerOnly) == 0;
    // errno is saved before close(), which may overwrite it, so the reported reason comes from
    // fstat or fchmod.
    const int error = errno;
    ::close(folder);
    if (!done) return failure("cannot restrict " + path + ": " + platform::os_error_text(error));
    return Ok{};
}

}  // namespace wexo::shell
