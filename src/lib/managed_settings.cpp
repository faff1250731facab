/*
 * Puts the token cipher, the session signer and the GitHub client into managed state for the
 * command bodies. The cipher is built first, so an exception from its key turns into a failure
 * before anything is managed.
 */
#include <exception>
#include <memory>

#include "auth/token_signer.h"
#include "lib/lib.h"
#include "mcp_auth/github.h"
#include "mcp_auth/token_cipher.h"

namespace wexo {

Status<> manage_settings(shell::ManagedState& state, const Settings& settings) {
    std::shared_ptr<mcp_auth::TokenCipher> cipher;
    try {
        cipher = std::make_shared<mcp_auth::TokenCipher>(settings.token_encryption_key);
    } catch (const std::exception& error) {
        return failure(error.what());
    }
    state.manage(std::move(cipher));
    state.manage(std::make_shared<auth::TokenSigner>(settings.token_signing_key));
    state.manage(std::make_shared<mcp_auth::GithubApi>(settings.github_api_base_url));
    return Ok{};
}

}  // namespace wexo
