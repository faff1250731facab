/*
 * Creates the folder with mkdtemp, which replaces the six X's in place with a unique suffix. The
 * destructor removes the folder recursively and ignores errors.
 */
#include "support/temp_folder.h"

#include <stdlib.h>

#include <stdexcept>

namespace wexo::testing {

TempFolder::TempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace wexo::testing
