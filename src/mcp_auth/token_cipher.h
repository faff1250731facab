#pragma once

// Seals and opens stored access tokens.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::mcp_auth {

// AES-256-GCM for the service tokens kept in `mcp_auth`. A sealed value is "v1:" and the
// standard Base64 of nonce (12 bytes), ciphertext and tag (16 bytes); the associated data it
// is bound to must be given again to open it.
class TokenCipher {
  public:
    // The AES key is derived from the setting's text by HKDF-SHA-256.
    explicit TokenCipher(std::string_view key_setting);
    ~TokenCipher();
    TokenCipher(const TokenCipher&) = delete;
    TokenCipher& operator=(const TokenCipher&) = delete;

    // A fresh random nonce each time, so two seals of one text differ.
    Result<std::string> seal(std::string_view token, std::string_view associated_data) const;
    // Fails with "Sealed token: " and the cause for a value that is damaged, sealed with
    // another key or bound to other associated data.
    Result<std::string> open(std::string_view sealed, std::string_view associated_data) const;

  private:
    std::array<unsigned char, 32> key_{};
};

// The associated data of one token column of one row, so that a sealed value cannot be moved
// to another user, provider or column.
std::string token_binding(std::string_view user_id, std::string_view provider,
                          std::string_view column);

// The two tokens of a row as stored: sealed, and none where none is given.
struct SealedTokens {
    std::optional<std::string> access_token;
    std::optional<std::string> refresh_token;
};
Result<SealedTokens> seal_tokens(const TokenCipher& cipher,
                                 const std::optional<std::string>& access_token,
                                 const std::optional<std::string>& refresh_token,
                                 std::string_view user_id, std::string_view provider);

}  // namespace wexo::mcp_auth
