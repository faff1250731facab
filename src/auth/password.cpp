/*
 * Hashes new passwords with argon2id under fixed costs and a random salt, and checks a password
 * against a stored PHC string. verify_password first checks the string's general PHC shape, so
 * malformed text fails as a hashing error. A well-formed string that names no Argon2 variant is a
 * plain mismatch. Only a string that names one is handed to verify_argon2.
 */
#include <argon2.h>
#include <sys/random.h>

#include <optional>
#include <string_view>
#include <vector>

#include "auth/argon2_run.h"
#include "auth/auth.h"

namespace wexo::auth {
namespace {

constexpr std::uint32_t kPasses = 2;
// 19456 KiB is 19 MiB of work memory per hash.
constexpr std::uint32_t kMemoryKib = 19456;
constexpr std::uint32_t kParallelism = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

Unexpected<std::string> hashing_failure(const std::string& cause) {
    return failure("Hashing error: " + cause);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    // Always yields at least one part: an empty text gives one empty part, and "a$$b" gives "a",
    // "", "b".
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool made_of(std::string_view text, std::string_view alphabet) {
    // Empty text never qualifies, so an empty field is invalid wherever this is used.
    return !text.empty() && text.find_first_not_of(alphabet) == std::string_view::npos;
}

constexpr std::string_view kIdSymbols = "abcdefghijklmnopqrstuvwxyz0123456789-";
constexpr std::string_view kBase64Symbols =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kValueSymbols =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/.-";

// Why the text is not a PHC string "$id[$v=version][$name=value,...][$salt[$hash]]", or none.
// A readable string that names something this verifier cannot check is a mismatch, not this.
std::optional<std::string> phc_syntax_error(std::string_view text) {
    if (!text.starts_with('$')) return "a PHC string begins with \"$\"";
    // fields[0] always exists because split returns at least one part.
    const std::vector<std::string_view> fields = split(text.substr(1), '$');
    std::size_t at = 0;
    if (fields[at].size() > 32 || !made_of(fields[at], kIdSymbols)) return "invalid algorithm name";
    ++at;
    // The version and parameter fields are recognised by "v=" and "=" and may be skipped. The salt
    // and hash are then taken by position, each only if fields remain.
    if (at < fields.size() && fields[at].starts_with("v=")) {
        if (!made_of(fields[at].substr(2), "0123456789")) return "invalid version";
        ++at;
    }
    if (at < fields.size() && fields[at].find('=') != std::string_view::npos) {
        for (const std::string_view param : split(fields[at], ',')) {
            const std::size_t equals = param.find('=');
            // equals > 32 caps a parameter name at 32 symbols, the same limit as the algorithm
            // name.
            if (equals == std::string_view::npos || equals > 32 ||
                !made_of(param.substr(0, equals), kIdSymbols) ||
                !made_of(param.substr(equals + 1), kValueSymbols)) {
                return "invalid parameter";
            }
        }
        ++at;
    }
    if (at < fields.size()) {
        if (!made_of(fields[at], kValueSymbols)) return "invalid salt";
        ++at;
    }
    if (at < fields.size()) {
        // A hash of 4n+1 symbols cannot be Base64.
        if (!made_of(fields[at], kBase64Symbols) || fields[at].size() % 4 == 1) {
            return "invalid hash output";
        }
        ++at;
    }
    if (at < fields.size()) return "unexpected field after the hash output";
    return std::nullopt;
}

// The Argon2 variant a PHC string names by its first field.
std::optional<argon2_type> named_variant(const std::string& phc) {
    // The prefix ends in "$" so that "$argon2id$" is not taken for argon2i, and a name such as
    // "$argon2x$" matches none.
    for (argon2_type type : {Argon2_id, Argon2_i, Argon2_d}) {
        const std::string prefix = std::string("$") + argon2_type2string(type, 0) + "$";
        if (phc.starts_with(prefix)) return type;
    }
    return std::nullopt;
}

}  // namespace

Result<std::string> hash_password(const std::string& password) {
    std::vector<unsigned char> salt(kSaltBytes);
    // A short read counts as failure, and no retry is made.
    if (getrandom(salt.data(), salt.size(), 0) != static_cast<ssize_t>(salt.size())) {
        return hashing_failure("the system's random source failed");
    }
    Argon2idHash hash =
        hash_argon2id(password, salt, {kPasses, kMemoryKib, kParallelism}, kHashBytes);
    if (hash.status != ARGON2_OK) return hashing_failure(argon2_error_message(hash.status));
    return std::move(hash.phc);
}

Result<bool> verify_password(const std::string& password, const std::string& stored_hash) {
    if (std::optional<std::string> error = phc_syntax_error(stored_hash)) {
        return hashing_failure(*error);
    }
    const std::optional<argon2_type> variant = named_variant(stored_hash);
    // e.g. "$scrypt$..." passes the syntax check and lands here as false, not as an error.
    if (!variant) return false;
    return verify_argon2(password, stored_hash, *variant);
}

}  // namespace wexo::auth
