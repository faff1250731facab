#pragma once

#include <string>

#include "common/result.h"

namespace wexo::shell {

// Makes the folder, and any missing parent, readable by its owner only (0700); a folder that
// already exists loses the access of its group and of others.
Status<> make_private_folder(const std::string& path);

}  // namespace wexo::shell
