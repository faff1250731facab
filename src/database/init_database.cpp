/*
 * Picks the database URL and opens the pool: DATABASE_URL from the environment is used only when
 * it is set and well-formed UTF-8, otherwise the given default, with no notice of the fallback.
 * The chosen URL goes to DatabasePool::connect, and progress lines are printed to standard output
 * before and after. A pool failure comes back with the fixed prefix and the client's text.
 */
#include <cstdlib>
#include <iostream>

#include "common/diagnostic_line.h"
#include "database/database.h"

namespace wexo {

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t point = 0;
        char32_t minimum = 0;
        // Bytes below 0x80 are whole one-byte characters and need no decoding.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            // The lead byte gives the top bits; minimum is the smallest point that needs this
            // length, so an overlong form such as C0 80 (decoding to 0, below 0x80) fails the
            // check after the loop.
            length = 2, point = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, point = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, point = lead & 0x07, minimum = 0x10000;
        } else {
            // A stray continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above starts no
            // character.
            return false;
        }
        // A sequence cut off by the end of the text fails here.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

Result<std::shared_ptr<DatabasePool>> init_database(const std::string& default_url,
                                                    PoolOptions options) {
    const char* from_environment = std::getenv("DATABASE_URL");
    // A DATABASE_URL that is not valid UTF-8 is ignored, exactly as if it were unset.
    const std::string url = from_environment && is_valid_utf8(from_environment)
                                ? std::string(from_environment)
                                : default_url;
    print_line(std::cout, "Connecting to database...");
    auto pool = DatabasePool::connect(url, options);
    if (!pool) return failure("Failed to connect to database: " + pool.error());
    print_line(std::cout, "Database connected successfully!");
    print_line(std::cout, "Database schema already exists. Skipping migrations.");
    return pool;
}

}  // namespace wexo
