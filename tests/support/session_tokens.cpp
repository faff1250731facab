/*
 * Builds JSON Web Tokens by hand. The header and claims are dumped, base64url-encoded without
 * padding, joined by a dot and signed by HMAC. The claims carry the user id as subject, and each
 * helper varies one thing: the expiry, the key or the algorithm.
 */
#include "support/session_tokens.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>

#include "support/program_settings.h"

namespace wexo::testing {
namespace {

std::string base64url(const std::string& bytes) {
    // EVP_EncodeBlock writes 4 characters per 3 started input bytes plus a terminating NUL. For
    // example, 5 bytes take (5+2)/3·4 = 8 characters plus 1 for the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return out;
}

Json claims_of(const std::string& user_id, std::chrono::seconds from_now) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // exp is whole seconds since the epoch, so a negative offset such as -120 s dates it in the
    // past.
    const auto exp = std::chrono::duration_cast<std::chrono::seconds>(now + from_now).count();
    return Json{{"sub", user_id}, {"email", user_id + "@example.com"}, {"exp", exp}};
}

const Json kHs256Header = {{"typ", "JWT"}, {"alg", "HS256"}};

}  // namespace

std::string signed_token(const Json& header, const Json& claims, const std::string& key) {
    const std::string text = base64url(header.dump()) + "." + base64url(claims.dump());
    // Any alg other than HS512, including a missing one, is signed with SHA-256.
    const EVP_MD* digest = header.value("alg", "") == "HS512" ? EVP_sha512() : EVP_sha256();
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int mac_length = 0;
    HMAC(digest, key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &mac_length);
    return text + "." + base64url(std::string(reinterpret_cast<char*>(mac), mac_length));
}

std::string expired_token(const std::string& user_id) {
    return signed_token(kHs256Header, claims_of(user_id, std::chrono::seconds(-120)),
                        program_settings().token_signing_key);
}

std::string foreign_key_token(const std::string& user_id) {
    return signed_token(kHs256Header, claims_of(user_id, std::chrono::hours(1)),
                        "a key this program never had");
}

std::string hs512_token(const std::string& user_id) {
    return signed_token(Json{{"typ", "JWT"}, {"alg", "HS512"}},
                        claims_of(user_id, std::chrono::hours(1)),
                        program_settings().token_signing_key);
}

}  // namespace wexo::testing
