/*
 * Runs libargon2 through its context API, taking work memory from the shared pool in
 * auth/work_areas.h and returning it through the allocate and free callbacks. hash_argon2id builds
 * a version 1.3 argon2id context from the given costs, hashes, and writes the PHC string itself.
 * verify_argon2 first parses a stored PHC string with read_phc into version, costs, salt and hash.
 * It then rebuilds a context from those and lets argon2_verify_ctx compare. The take helpers each
 * consume a prefix of a string_view in place, so read_phc walks the text left to right and fails
 * at the first mismatch.
 */
#include "auth/argon2_run.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "auth/work_areas.h"
#include "common/base64.h"

namespace wexo::auth {
namespace {

// Has the shape of libargon2's allocate callback. A null from the pool becomes
// ARGON2_MEMORY_ALLOCATION_ERROR, which the run then reports as its status.
int take_work_area(std::uint8_t** memory, std::size_t bytes) {
    *memory = argon2_work_areas().take(bytes);
    return *memory ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

void give_back_work_area(std::uint8_t* memory, std::size_t bytes) {
    argon2_work_areas().give_back(memory, bytes);
}

argon2_context context_for(const std::string& password, Argon2Costs costs, std::uint32_t version) {
    argon2_context context{};
    // libargon2 wants a non-const pointer. With ARGON2_DEFAULT_FLAGS the password is not wiped, so
    // casting away const leaves the caller's string as it was.
    context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password.data()));
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.t_cost = costs.passes;
    context.m_cost = costs.memory_kib;
    context.lanes = costs.lanes;
    // One thread per lane, so the p value both sets the lanes and decides the parallelism.
    context.threads = costs.lanes;
    context.version = version;
    context.allocate_cbk = take_work_area;
    context.free_cbk = give_back_work_area;
    context.flags = ARGON2_DEFAULT_FLAGS;
    return context;
}

// PHC strings write salt and output in unpadded Base64 of the standard alphabet.
std::string base64(const std::vector<unsigned char>& bytes) {
    return base64_encode({reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                         kUnpaddedBase64);
}

// Base64 up to the next "$" or the end; like libargon2, left-over bits must be zero.
std::optional<std::vector<unsigned char>> take_base64(std::string_view& text) {
    // find gives npos when no "$" follows, and min turns that into the whole rest of the text.
    const std::size_t end = std::min(text.find('$'), text.size());
    auto bytes = base64_decode(text.substr(0, end), kUnpaddedBase64);
    if (!bytes) return std::nullopt;
    // The text is consumed only after decoding succeeds.
    text.remove_prefix(end);
    return std::vector<unsigned char>(bytes->begin(), bytes->end());
}

bool take(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// For an unsigned target, from_chars takes no sign or leading space and fails past 4294967295, so
// "m=4294967296" and "m=-1" are refused.
std::optional<std::uint32_t> take_decimal(std::string_view& text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

struct Phc {
    // Version 0x10 is assumed when the string carries no "$v=" field.
    std::uint32_t version = ARGON2_VERSION_10;
    Argon2Costs costs{};
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

// "$name[$v=V]$m=M,t=T,p=P$salt$hash", the only form libargon2 reads.
std::optional<Phc> read_phc(std::string_view text, argon2_type variant) {
    Phc phc;
    // argon2_type2string with 0 gives the lowercase name, e.g. "argon2id" for Argon2_id.
    if (!take(text, "$") || !take(text, argon2_type2string(variant, 0))) return std::nullopt;
    if (take(text, "$v=")) {
        const auto version = take_decimal(text);
        if (!version) return std::nullopt;
        phc.version = *version;
    }
    std::optional<std::uint32_t> m, t, p;
    if (!take(text, "$m=") || !(m = take_decimal(text)) || !take(text, ",t=") ||
        !(t = take_decimal(text)) || !take(text, ",p=") || !(p = take_decimal(text)) ||
        !take(text, "$")) {
        return std::nullopt;
    }
    // Argon2Costs is ordered passes, memory, lanes, so t, m, p go in that order even though the
    // string lists m first.
    phc.costs = {*t, *m, *p};
    auto salt = take_base64(text);
    if (!salt || !take(text, "$")) return std::nullopt;
    auto hash = take_base64(text);
    // Anything after the hash, a further "$" included, is refused.
    if (!hash || !text.empty()) return std::nullopt;
    phc.salt = std::move(*salt);
    phc.hash = std::move(*hash);
    return phc;
}

}  // namespace

Argon2idHash hash_argon2id(const std::string& password, const std::vector<unsigned char>& salt,
                           Argon2Costs costs, std::size_t hash_bytes) {
    std::vector<unsigned char> hash(hash_bytes);
    // argon2_context holds a non-const salt pointer, so it is pointed at a local copy rather than
    // at the caller's vector.
    std::vector<unsigned char> salt_copy = salt;
    argon2_context context = context_for(password, costs, ARGON2_VERSION_13);
    context.salt = salt_copy.data();
    context.saltlen = static_cast<std::uint32_t>(salt_copy.size());
    context.out = hash.data();
    context.outlen = static_cast<std::uint32_t>(hash.size());
    const int status = argon2_ctx(&context, Argon2_id);
    // On failure the PHC text is empty and only the status carries meaning.
    if (status != ARGON2_OK) return {status, {}};
    // Built from the caller's costs and salt, e.g. "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>",
    // since ARGON2_VERSION_13 is 19.
    return {ARGON2_OK,
            "$argon2id$v=" + std::to_string(ARGON2_VERSION_13) +
                "$m=" + std::to_string(costs.memory_kib) + ",t=" + std::to_string(costs.passes) +
                ",p=" + std::to_string(costs.lanes) + "$" + base64(salt) + "$" + base64(hash)};
}

bool verify_argon2(const std::string& password, const std::string& stored, argon2_type variant) {
    std::optional<Phc> phc = read_phc(stored, variant);
    if (!phc) return false;
    // The output buffer takes the stored hash's length, so a stored hash of any length can be
    // checked.
    std::vector<unsigned char> computed(phc->hash.size());
    argon2_context context = context_for(password, phc->costs, phc->version);
    context.salt = phc->salt.data();
    context.saltlen = static_cast<std::uint32_t>(phc->salt.size());
    context.out = computed.data();
    context.outlen = static_cast<std::uint32_t>(computed.size());
    // argon2_verify_ctx rehashes into context.out and compares the result with the stored bytes.
    // Any other status, including a failed work-area take, reads as false.
    return argon2_verify_ctx(&context, reinterpret_cast<const char*>(phc->hash.data()), variant) ==
           ARGON2_OK;
}

}  // namespace wexo::auth
