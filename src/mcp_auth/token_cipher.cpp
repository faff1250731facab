/*
 * Encrypts stored service tokens with AES-256-GCM under one key, which HKDF-SHA-256 derives from a
 * setting's text when the cipher is built, and binds each ciphertext to associated data. seal
 * draws a random nonce and passes it with the token to run_gcm. It lays nonce, ciphertext and tag
 * out in one buffer and Base64-encodes that behind the version prefix. open undoes those steps and
 * returns text only once the tag checks. token_binding builds the associated data of one column of
 * one row, and seal_tokens seals a row's two optional tokens, each with its own column's binding.
 */
#include "mcp_auth/token_cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <memory>
#include <stdexcept>
#include <tuple>

#include "common/base64.h"
#include "common/random_bytes.h"

namespace wexo::mcp_auth {
namespace {

// open rejects any text without this marker before it tries to decode the rest.
constexpr std::string_view kPrefix = "v1:";
// The HKDF info string is part of the derivation, so changing it changes the key and values sealed
// before would no longer open.
constexpr std::string_view kKeyInfo = "wexo-ai mcp_auth tokens v1";
// Twelve bytes is GCM's default IV length, which is why run_gcm never sets an IV length before
// passing the nonce.
constexpr std::size_t kNonceBytes = 12;
// The tag length seal writes and open requires; it is also the last part of every sealed buffer.
constexpr std::size_t kTagBytes = 16;
// OpenSSL counts in int; this keeps the Base64 text of any accepted token within it.
constexpr std::size_t kMaxTokenBytes = std::size_t{1} << 30;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// Lets OpenSSL read the view's characters as bytes without copying them.
const unsigned char* bytes_of(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Narrows a size to OpenSSL's int; seal bounds the token by kMaxTokenBytes before any size reaches
// here.
int length_of(std::string_view text) {
    return static_cast<int>(text.size());
}

enum class Direction { Seal, Open };

// AES-256-GCM over `input` into `output`: sealing writes the tag, opening checks it. False on
// any failure, a tag that does not match included.
bool run_gcm(const unsigned char* key, Direction direction, const unsigned char* nonce,
             std::string_view associated_data, std::string_view input, unsigned char* output,
             unsigned char* tag) {
    // Passed as EVP_CipherInit_ex's enc argument: 1 encrypts and 0 decrypts.
    const bool sealing = direction == Direction::Seal;
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    // The order matters: key and nonce first, then the associated data through an update with a
    // null output (GCM authenticates it without output), then the text itself.
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key, nonce, sealing) != 1 ||
        EVP_CipherUpdate(context.get(), nullptr, &written, bytes_of(associated_data),
                         length_of(associated_data)) != 1 ||
        EVP_CipherUpdate(context.get(), output, &written, bytes_of(input), length_of(input)) != 1)
        return false;
    constexpr int kTagLength = static_cast<int>(kTagBytes);
    // Opening must set the expected tag before the final call, since EVP_CipherFinal_ex is where
    // GCM compares it; a mismatch makes that call fail.
    if (!sealing && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag) != 1)
        return false;
    // GCM writes no bytes at the final step, so output + written only marks the end of the text.
    if (EVP_CipherFinal_ex(context.get(), output + written, &written) != 1) return false;
    // Sealing reads the tag after the final call, into the 16 bytes the caller reserved straight
    // after the ciphertext.
    return !sealing ||
           EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, tag) == 1;
}

}  // namespace

// Throws on an empty setting or on any failed derivation step, so a constructed cipher always
// holds a full 32-byte key.
TokenCipher::TokenCipher(std::string_view key_setting) {
    if (key_setting.empty()) throw std::invalid_argument("the token encryption key is empty");
    KeyContext context(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr), EVP_PKEY_CTX_free);
    // length goes in as the size wanted and comes back as the size derived; anything short of
    // key_.size() is rejected below.
    std::size_t length = key_.size();
    // Only digest, key and info are set, so one setting text always yields one key and values
    // sealed by one process open in another with the same setting.
    if (!context || EVP_PKEY_derive_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_hkdf_md(context.get(), EVP_sha256()) <= 0 ||
        EVP_PKEY_CTX_set1_hkdf_key(context.get(), bytes_of(key_setting), length_of(key_setting)) <=
            0 ||
        EVP_PKEY_CTX_add1_hkdf_info(context.get(), bytes_of(kKeyInfo), length_of(kKeyInfo)) <= 0 ||
        EVP_PKEY_derive(context.get(), key_.data(), &length) <= 0 || length != key_.size()) {
        throw std::runtime_error("the token encryption key could not be derived");
    }
}

TokenCipher::~TokenCipher() {
    // Wipes the key before the object's memory is freed.
    OPENSSL_cleanse(key_.data(), key_.size());
}

Result<std::string> TokenCipher::seal(std::string_view token,
                                      std::string_view associated_data) const {
    if (token.size() > kMaxTokenBytes) return failure("Sealed token: the token is too long");
    // One buffer holds nonce, ciphertext and tag. A 5-byte token needs 12 + 5 + 16 = 33 bytes,
    // which Base64 turns into 44 characters, and with "v1:" in front the result is 47.
    std::string sealed(kNonceBytes + token.size() + kTagBytes, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    unsigned char* ciphertext = nonce + kNonceBytes;
    // A new nonce on every call; no value is sealed when the random source fails.
    if (!fill_random({nonce, kNonceBytes}))
        return failure("Sealed token: the system's random source failed");
    // The tag goes at ciphertext + token.size(), which fills the last 16 bytes of the buffer.
    if (!run_gcm(key_.data(), Direction::Seal, nonce, associated_data, token, ciphertext,
                 ciphertext + token.size())) {
        return failure("Sealed token: encryption failed");
    }
    return std::string(kPrefix) + base64_encode(sealed);
}

Result<std::string> TokenCipher::open(std::string_view sealed,
                                      std::string_view associated_data) const {
    if (!sealed.starts_with(kPrefix)) return failure("Sealed token: not a sealed value");
    auto bytes = base64_decode(sealed.substr(kPrefix.size()), kCanonicalBase64);
    if (!bytes) return failure("Sealed token: not valid Base64");
    // 28 bytes is the smallest valid value: an empty token seals to a nonce and a tag alone.
    if (bytes->size() < kNonceBytes + kTagBytes) return failure("Sealed token: too short");
    auto* nonce = reinterpret_cast<unsigned char*>(bytes->data());
    // The 47-character value traced in seal decodes to 33 bytes, which leaves 33 - 12 - 16 = 5
    // bytes of ciphertext.
    const std::size_t length = bytes->size() - kNonceBytes - kTagBytes;
    const std::string_view ciphertext = std::string_view(*bytes).substr(kNonceBytes, length);
    std::string token(length, '\0');
    // The tag is read from just after the ciphertext, the place seal wrote it.
    if (!run_gcm(key_.data(), Direction::Open, nonce, associated_data, ciphertext,
                 reinterpret_cast<unsigned char*>(token.data()), nonce + kNonceBytes + length)) {
        // Decrypted bytes can already be in token when the tag check fails, so they are wiped
        // before the string is dropped.
        OPENSSL_cleanse(token.data(), token.size());
        return failure("Sealed token: damaged, sealed with another key or for another row");
    }
    return token;
}

std::string token_binding(std::string_view user_id, std::string_view provider,
                          std::string_view column) {
    // Each part carries its length, so that no two rows share one binding.
    std::string binding;
    // Column "access_token", user "u1" and provider "gh" give "12:access_token2:u12:gh". The
    // length prefixes keep two sets of parts that join to the same text from giving the same
    // binding.
    for (std::string_view part : {column, user_id, provider}) {
        binding += std::to_string(part.size());
        binding += ':';
        binding += part;
    }
    return binding;
}

Result<SealedTokens> seal_tokens(const TokenCipher& cipher,
                                 const std::optional<std::string>& access_token,
                                 const std::optional<std::string>& refresh_token,
                                 std::string_view user_id, std::string_view provider) {
    SealedTokens sealed;
    // Each tuple pairs a given token with the field it is stored in and the column name that goes
    // into its binding.
    for (auto [token, stored, column] :
         {std::tuple(&access_token, &sealed.access_token, "access_token"),
          std::tuple(&refresh_token, &sealed.refresh_token, "refresh_token")}) {
        // An absent token is skipped and its stored field stays empty.
        if (!*token) continue;
        auto value = cipher.seal(**token, token_binding(user_id, provider, column));
        // The first failure ends the call, and no partly sealed row is returned.
        if (!value) return failure(value.error());
        *stored = std::move(*value);
    }
    return sealed;
}

}  // namespace wexo::mcp_auth
