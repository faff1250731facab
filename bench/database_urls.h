#pragma once

// The databases of the benchmarks, as tests/support/services.sh exports them: the program's own
// role for the commands, and the administrative one for a fixture's clean-up, which that role
// may not do.

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace wexo::bench {

inline std::string database_url() {
    const char* url = std::getenv("DATABASE_URL");
    if (!url) throw std::runtime_error("DATABASE_URL is not set");
    return url;
}

// The program's own database when no administrative one is named.
inline std::string admin_database_url() {
    const char* url = std::getenv("WEXO_ADMIN_DATABASE_URL");
    return url ? std::string(url) : database_url();
}

}  // namespace wexo::bench
