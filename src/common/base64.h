#pragma once

// Base64 in the forms the system writes and reads (RFC 4648).

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo {

struct Base64Form {
    bool url_safe = false;  // "-_" in place of "+/"
    bool padded = true;     // "=" fills the last group of four
    // Left-over bits of the last symbol must be zero, so that one byte string has one text.
    bool canonical = false;
};

inline constexpr Base64Form kBase64{};
inline constexpr Base64Form kCanonicalBase64{.canonical = true};
inline constexpr Base64Form kUnpaddedBase64{.padded = false, .canonical = true};
inline constexpr Base64Form kBase64Url{.url_safe = true, .padded = false};

struct Base64Error {
    enum class Kind { Symbol, Length, Trailing } kind;
    std::size_t offset = 0;  // of the offending symbol
};

std::string base64_encode(std::string_view bytes, Base64Form form = kBase64);
// A padded form reads whole groups of four with "=" only at the end; an unpadded one refuses "=".
Result<std::string, Base64Error> base64_decode(std::string_view text, Base64Form form = kBase64);

}  // namespace wexo
