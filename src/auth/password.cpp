#include <argon2.h>
#include <sys/random.h>

#include <array>
#include <optional>
#include <vector>

#include "auth/auth.h"

namespace wexo::auth {
namespace {

constexpr std::uint32_t kPasses = 2;
constexpr std::uint32_t kMemoryKib = 19456;
constexpr std::uint32_t kParallelism = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

Unexpected<std::string> hashing_failure(const std::string& cause) {
    return failure("Hashing error: " + cause);
}

// The Argon2 variant a PHC string names by its first field.
std::optional<argon2_type> named_variant(const std::string& phc) {
    for (argon2_type type : {Argon2_id, Argon2_i, Argon2_d}) {
        const std::string prefix = std::string("$") + argon2_type2string(type, 0) + "$";
        if (phc.starts_with(prefix)) return type;
    }
    return std::nullopt;
}

}  // namespace

Result<std::string> hash_password(const std::string& password) {
    std::array<unsigned char, kSaltBytes> salt{};
    if (getrandom(salt.data(), salt.size(), 0) != static_cast<ssize_t>(salt.size())) {
        return hashing_failure("the system's random source failed");
    }
    std::vector<char> encoded(
        argon2_encodedlen(kPasses, kMemoryKib, kParallelism, kSaltBytes, kHashBytes, Argon2_id));
    const int status = argon2_hash(kPasses, kMemoryKib, kParallelism, password.data(),
                                   password.size(), salt.data(), salt.size(), nullptr, kHashBytes,
                                   encoded.data(), encoded.size(), Argon2_id, ARGON2_VERSION_13);
    if (status != ARGON2_OK) return hashing_failure(argon2_error_message(status));
    return std::string(encoded.data());
}

Result<bool> verify_password(const std::string& password, const std::string& stored_hash) {
    const std::optional<argon2_type> variant = named_variant(stored_hash);
    if (!variant) return hashing_failure("the stored hash is not an Argon2 PHC string");
    const int status =
        argon2_verify(stored_hash.c_str(), password.data(), password.size(), *variant);
    switch (status) {
        case ARGON2_OK:
            return true;
        case ARGON2_DECODING_FAIL:
        case ARGON2_DECODING_LENGTH_FAIL:
            return hashing_failure(argon2_error_message(status));
        default:
            return false;
    }
}

}  // namespace wexo::auth
