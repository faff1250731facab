/*
 * Builds and checks HS256 JSON Web Tokens. Signing turns the claims into compact header and
 * payload JSON and refuses them when the finished token would pass kMaxTokenBytes. It then joins
 * the two URL-safe Base64 parts and appends an HMAC-SHA-256 signature over them. Verification
 * splits at the last two dots, recomputes that signature and reads the header's alg. Only when the
 * signature matches does it decode the claims, then it checks expiry with a grace period and that
 * no audience is named. Most failures reach the caller prefixed "JWT error: ".
 */
#include "auth/token_codec.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <climits>

#include "common/base64.h"
#include "common/bounded_json.h"
#include "common/json.h"

namespace wexo::auth {
namespace {

Unexpected<std::string> jwt_failure(const std::string& description) {
    return failure("JWT error: " + description);
}

// A failed HMAC must not leave an empty signature that an unsigned token would match.
Result<std::string> hmac_sha256(std::string_view key, std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // HMAC takes an int key length, so a key past INT_MAX is refused before the cast. A null
    // return from HMAC fails the same way.
    if (key.size() > static_cast<std::size_t>(INT_MAX) ||
        !HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length)) {
        return failure("HMAC-SHA-256 failed");
    }
    // length is 32 for SHA-256, and EVP_MAX_MD_SIZE leaves room for any digest.
    return std::string(reinterpret_cast<const char*>(digest), length);
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
    // Unequal lengths return at once. Equal lengths compare every byte, whatever position first
    // differs.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Any symbol outside the URL-safe alphabet, padding included, is refused with its offset.
Result<std::string> decode_part_bytes(std::string_view part) {
    auto bytes = base64_decode(part, kBase64Url);
    if (bytes) return std::move(*bytes);
    if (bytes.error().kind == Base64Error::Kind::Symbol) {
        return failure("Base64 error: Invalid symbol at offset " +
                       std::to_string(bytes.error().offset) + ".");
    }
    return failure("Base64 error: Invalid input length.");
}

// A Base64 part that must hold a JSON object.
Result<Json> decode_json_part(std::string_view part) {
    Result<std::string> bytes = decode_part_bytes(part);
    if (!bytes) return failure(std::move(bytes.error()));
    // parse_bounded_json caps nesting at kMaxJsonDepth, and its cause gets the "JSON error: "
    // prefix.
    Result<Json> json = parse_bounded_json(*bytes, kMaxJsonDepth);
    if (!json) return failure("JSON error: " + json.error());
    // Valid JSON that is not an object, such as "[]" or "1", is refused here.
    if (!json->is_object()) return failure("JSON error: invalid type: expected a JSON object");
    return json;
}

Result<std::string> string_field(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end())
        return failure(std::string("JSON error: missing field `") + key + "`");
    if (!found->is_string()) {
        return failure(std::string("JSON error: invalid type for `") + key +
                       "`: expected a string");
    }
    return found->get<std::string>();
}

Result<Claims> read_claims(const Json& payload) {
    Result<std::string> sub = string_field(payload, "sub");
    if (!sub) return failure(std::move(sub.error()));
    Result<std::string> email = string_field(payload, "email");
    if (!email) return failure(std::move(email.error()));
    const auto exp = payload.find("exp");
    if (exp == payload.end()) return failure("JSON error: missing field `exp`");
    // Only an unsigned JSON integer passes; -1 and 1.5 are type errors.
    if (!exp->is_number_unsigned()) {
        return failure("JSON error: invalid type for `exp`: expected a non-negative integer");
    }
    return Claims{std::move(*sub), std::move(*email), exp->get<std::uint64_t>()};
}

// An `aud` claim names an audience, and none is configured here.
Status<> check_no_audience(const Json& payload) {
    const auto aud = payload.find("aud");
    // Absent and null both mean no audience.
    if (aud == payload.end() || aud->is_null()) return Ok{};
    const bool string_list =
        aud->is_array() &&
        std::all_of(aud->begin(), aud->end(), [](const Json& item) { return item.is_string(); });
    // Any well-formed audience is refused as InvalidAudience. all_of is true on an empty array, so
    // even "[]" is refused this way.
    if (aud->is_string() || string_list) return failure("InvalidAudience");
    return failure("JSON error: invalid type for `aud`: expected a string or a list of strings");
}

struct TokenTexts {
    std::string header_json;
    std::string payload_json;
};

// The header and the claims in compact JSON; "JWT error: " and the cause when a claim has no
// JSON form.
Result<TokenTexts> token_texts(const Claims& claims) {
    Json header = Json::object();
    header["typ"] = "JWT";
    header["alg"] = "HS256";
    Json payload = Json::object();
    payload["sub"] = claims.sub;
    payload["email"] = claims.email;
    payload["exp"] = claims.exp;
    // dump throws type_error on text that is not valid UTF-8.
    try {
        return TokenTexts{header.dump(), payload.dump()};
    } catch (const Json::type_error& error) {
        // A claim that is not valid UTF-8 has no JSON form.
        return jwt_failure(error.what());
    }
}

// The length of unpadded Base64 of `bytes` bytes.
constexpr std::size_t base64_length(std::size_t bytes) {
    // e.g. 10 bytes: 3 full groups give 12 symbols and the 1 byte left over gives 2 more, so 14.
    return bytes / 3 * 4 + (bytes % 3 == 0 ? 0 : bytes % 3 + 1);
}

std::size_t token_length(const TokenTexts& texts) {
    constexpr std::size_t kSignatureBytes = 32;  // HMAC-SHA-256
    // Header, dot, payload, dot, signature, where 32 signature bytes give 43 symbols.
    return base64_length(texts.header_json.size()) + 1 + base64_length(texts.payload_json.size()) +
           1 + base64_length(kSignatureBytes);
}

}  // namespace

Result<std::string> sign_token_parts(std::string_view header_json, std::string_view payload_json,
                                     std::string_view key) {
    // Encodes the JSON texts exactly as given, so the length matches the one token_length computes
    // from the same texts.
    const std::string signed_text =
        base64_encode(header_json, kBase64Url) + "." + base64_encode(payload_json, kBase64Url);
    Result<std::string> signature = token_signature(signed_text, key);
    if (!signature) return failure(std::move(signature.error()));
    return signed_text + "." + *signature;
}

Result<std::string> token_signature(std::string_view signed_text, std::string_view key) {
    Result<std::string> digest = hmac_sha256(key, signed_text);
    if (!digest) return failure(std::move(digest.error()));
    return base64_encode(*digest, kBase64Url);
}

Result<Claims> verify_token_with(std::string_view token, std::string_view key,
                                 std::int64_t now_seconds) {
    // Over-long tokens are refused before any decoding or HMAC work.
    if (token.size() > kMaxTokenBytes) return jwt_failure("InvalidToken");
    // Splitting at the last dot and then at the last dot before it sends any extra dots into the
    // header part, where the dot is outside the alphabet and decoding fails.
    const std::size_t signature_dot = token.rfind('.');
    if (signature_dot == std::string_view::npos) return jwt_failure("InvalidToken");
    const std::string_view signed_text = token.substr(0, signature_dot);
    const std::string_view signature = token.substr(signature_dot + 1);
    const std::size_t payload_dot = signed_text.rfind('.');
    if (payload_dot == std::string_view::npos) return jwt_failure("InvalidToken");

    const Result<std::string> expected = token_signature(signed_text, key);
    if (!expected) return jwt_failure(expected.error());
    // Computed before any parsing but acted on only after the header check, so a token with a
    // wrong alg reports InvalidAlgorithm even if its signature is also wrong.
    const bool signed_here = equal_in_constant_time(*expected, signature);

    // The header of a token signed elsewhere is read only to tell why it is refused; the claims
    // are read only when the signature holds.
    Result<Json> header = decode_json_part(signed_text.substr(0, payload_dot));
    if (!header) return jwt_failure(header.error());
    Result<std::string> alg = string_field(*header, "alg");
    if (!alg) return jwt_failure(alg.error());
    if (*alg != "HS256") return jwt_failure("InvalidAlgorithm");
    if (!signed_here) return jwt_failure("InvalidSignature");

    Result<Json> payload = decode_json_part(signed_text.substr(payload_dot + 1));
    if (!payload) return jwt_failure(payload.error());
    Result<Claims> claims = read_claims(*payload);
    if (!claims) return jwt_failure(claims.error());
    // With a grace of 60 at now 1000, exp 939 fails and exp 940 passes. When now minus the grace
    // is zero or less, no token counts as expired.
    const std::int64_t oldest_accepted = now_seconds - kExpiryGraceSeconds;
    if (oldest_accepted > 0 && claims->exp < static_cast<std::uint64_t>(oldest_accepted)) {
        return jwt_failure("ExpiredSignature");
    }
    // Checked after expiry, so an expired token that also names an audience reports
    // ExpiredSignature.
    if (Status<> audience = check_no_audience(*payload); !audience) {
        return jwt_failure(audience.error());
    }
    return claims;
}

// Gives the length a signed token would have without signing, from the same JSON texts sign_claims
// uses.
Result<std::size_t> token_length(const Claims& claims) {
    Result<TokenTexts> texts = token_texts(claims);
    if (!texts) return failure(std::move(texts.error()));
    return token_length(*texts);
}

Result<std::string> sign_claims(const Claims& claims, std::string_view key) {
    Result<TokenTexts> texts = token_texts(claims);
    if (!texts) return failure(std::move(texts.error()));
    // No token is issued that verification would refuse for its length.
    if (token_length(*texts) > kMaxTokenBytes) {
        return jwt_failure("the token would be longer than " + std::to_string(kMaxTokenBytes) +
                           " bytes");
    }
    Result<std::string> token = sign_token_parts(texts->header_json, texts->payload_json, key);
    // A signing failure such as "HMAC-SHA-256 failed" gains the "JWT error: " prefix here.
    if (!token) return jwt_failure(token.error());
    return token;
}

}  // namespace wexo::auth
