#pragma once

#include <string>
#include <vector>

namespace wexo::testing {

// Texts that must be stored and answered byte for byte: SQL, quotes, backslashes, control
// characters other than NUL, and a long run of Unicode from every plane width.
inline std::vector<std::string> tricky_texts() {
    std::string long_unicode;
    for (int i = 0; i < 2000; ++i) long_unicode += "aé漢😀";
    return {
        "'); DROP TABLE notes; --",
        "it's \"quoted\" and `ticked`",
        "back\\slash \\n \\x00 \\\\",
        std::string("\x01\x02\t\n\r\x1b\x1f\x7f", 8),
        "$1 $2 %s %d {} ${x}",
        long_unicode,
        "",
    };
}

}  // namespace wexo::testing
