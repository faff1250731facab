#pragma once

// Issues and checks the session tokens under the application's signing key.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "common/result.h"

namespace wexo::auth {

struct Claims {
    std::string sub;
    std::string email;
    std::uint64_t exp = 0;
};

// The signing key of the session tokens, with what is done under it.
class TokenSigner {
  public:
    explicit TokenSigner(std::string key) : key_(std::move(key)) {}

    // A token of the user that lasts seven days from now.
    Result<std::string> create(const std::string& user_id, const std::string& email) const;
    // The exact length of the token `create` would give the user now, without signing it.
    Result<std::size_t> token_length(const std::string& user_id, const std::string& email) const;
    // The token's claims when it verifies now.
    Result<Claims> verify(const std::string& token) const;
    // Succeeds when the token verifies and names this user; fails with the command's error text.
    Status<> check_session(const std::string& token, const std::string& user_id) const;

  private:
    std::string key_;
};

}  // namespace wexo::auth
