#pragma once

// Argon2 hashing and verification over PHC strings.

#include <argon2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wexo::auth {

// Argon2 runs whose work areas are reused while hashes come in and given back to the system
// once they stop (auth/work_areas.h), so that no thread keeps one for long.

struct Argon2Costs {
    std::uint32_t passes;
    std::uint32_t memory_kib;
    std::uint32_t lanes;
};

// The argon2id PHC string of the password under the salt, or the hasher's status.
struct Argon2idHash {
    int status;
    std::string phc;
};
Argon2idHash hash_argon2id(const std::string& password, const std::vector<unsigned char>& salt,
                           Argon2Costs costs, std::size_t hash_bytes);

// Checks the password against a PHC string of the variant, read as libargon2 reads it: true on a
// match, false for a mismatch and for a string it cannot check.
bool verify_argon2(const std::string& password, const std::string& phc, argon2_type variant);

}  // namespace wexo::auth
