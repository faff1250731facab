#pragma once

// Signed session tokens: their claims, writing and verification.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "auth/token_signer.h"
#include "common/result.h"

namespace wexo::auth {

// A session token lives seven days past its issue, and is still accepted for a minute after.
constexpr std::uint64_t kTokenLifetimeSeconds = 604800;
constexpr std::int64_t kExpiryGraceSeconds = 60;
// The longest token read or issued. An issued token takes a few hundred bytes, even with an
// e-mail address as long as mail allows; a longer text is refused before any part is read, and
// no account is made whose token would be longer.
constexpr std::size_t kMaxTokenBytes = 8192;

// The unpadded URL-safe Base64 of the text's HMAC-SHA-256 under the key, or why the HMAC
// could not be made.
Result<std::string> token_signature(std::string_view signed_text, std::string_view key);

// "header.payload.signature": both texts in Base64, signed with HMAC-SHA-256 under the key.
Result<std::string> sign_token_parts(std::string_view header_json, std::string_view payload_json,
                                     std::string_view key);

// The exact length of the token that sign_claims makes of the claims, found without signing;
// "JWT error: " and the cause when a claim has no JSON form.
Result<std::size_t> token_length(const Claims& claims);

// The standard header with the claims, signed under the key; "JWT error: " and the cause
// when a claim has no JSON form, the token would be longer than kMaxTokenBytes or the signature
// cannot be made.
Result<std::string> sign_claims(const Claims& claims, std::string_view key);

// The token's claims when it verifies under the key at the Unix time `now_seconds`; else
// "JWT error: " and the verifier's description.
Result<Claims> verify_token_with(std::string_view token, std::string_view key,
                                 std::int64_t now_seconds);

}  // namespace wexo::auth
