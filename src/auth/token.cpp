/*
 * Issues and verifies tokens with the signing key from settings and the current Unix time in
 * seconds. A new token expires kTokenLifetimeSeconds from now, and verification judges expiry by
 * the same clock.
 */
#include <chrono>

#include "auth/auth.h"
#include "auth/token_codec.h"
#include "settings/settings.h"

namespace wexo::auth {
namespace {

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Result<std::string> create_token(const std::string& user_id, const std::string& email) {
    const auto exp = static_cast<std::uint64_t>(unix_now()) + kTokenLifetimeSeconds;
    return sign_claims(Claims{user_id, email, exp}, settings().token_signing_key);
}

Result<Claims> verify_token(const std::string& token) {
    return verify_token_with(token, settings().token_signing_key, unix_now());
}

}  // namespace wexo::auth
