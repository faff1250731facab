/*
 * Binds the token codec to the signer's key and the system clock. create and token_length build
 * claims that expire kTokenLifetimeSeconds after the current second, and verify checks a token at
 * the current second. check_session then also requires the subject to equal the given user.
 */
#include "auth/token_signer.h"

#include <chrono>

#include "auth/token_codec.h"

namespace wexo::auth {
namespace {

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The claims of a token issued now.
Claims claims_now(const std::string& user_id, const std::string& email) {
    const auto exp = static_cast<std::uint64_t>(unix_now()) + kTokenLifetimeSeconds;
    return Claims{user_id, email, exp};
}

}  // namespace

Result<std::string> TokenSigner::create(const std::string& user_id,
                                        const std::string& email) const {
    return sign_claims(claims_now(user_id, email), key_);
}

Result<std::size_t> TokenSigner::token_length(const std::string& user_id,
                                              const std::string& email) const {
    return auth::token_length(claims_now(user_id, email));
}

Result<Claims> TokenSigner::verify(const std::string& token) const {
    return verify_token_with(token, key_, unix_now());
}

Status<> TokenSigner::check_session(const std::string& token, const std::string& user_id) const {
    Result<Claims> claims = verify(token);
    if (!claims) return failure(std::move(claims.error()));
    // A token that verifies but names another user fails with "Invalid token" rather than a
    // verifier's text.
    if (claims->sub != user_id) return failure("Invalid token");
    return Ok{};
}

}  // namespace wexo::auth
