#pragma once

// The one writer of diagnostic lines on the console.

#include <ostream>
#include <sstream>

namespace wexo {

// Writes one diagnostic line in a single write, so that lines of threads printing at the same time
// never run into each other.
template <class... Parts>
void print_line(std::ostream& stream, const Parts&... parts) {
    std::ostringstream line;
    (line << ... << parts) << '\n';
    stream << line.str() << std::flush;
}

}  // namespace wexo
