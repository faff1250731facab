#pragma once

// Bytes from the system's cryptographic random source.

#include <span>

namespace wexo {

// False when the source fails; the bytes are then not to be used.
[[nodiscard]] bool fill_random(std::span<unsigned char> bytes);

}  // namespace wexo
