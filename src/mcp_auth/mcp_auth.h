#pragma once

// The commands of a user's connections to outside services.

#include <optional>
#include <string>

#include "common/command_result.h"
#include "database/database.h"
#include "mcp_auth/github.h"
#include "mcp_auth/token_cipher.h"
#include "records/mcp_auth.h"
#include "requests/requests.h"

namespace wexo::mcp_auth {

// The user's connection to the provider: none, the first row the database returns, or
// "Failed to fetch MCP connection: " and the cause.
Result<std::optional<McpAuth>> find_mcp_connection(DatabasePool& db, const std::string& user_id,
                                                   const std::string& provider);

CommandResult get_mcp_connection(DatabasePool& db, const std::string& user_id,
                                 const std::string& provider);
CommandResult get_mcp_connections(DatabasePool& db, const std::string& user_id);
// Answers once GitHub has, or the request's time has run out; holds no thread meanwhile.
void test_mcp_connection(DatabasePool& db, const GithubApi& github, const std::string& provider,
                         const std::string& access_token, Answer answer);
CommandResult create_mcp_connection(DatabasePool& db, const TokenCipher& cipher,
                                    const std::string& user_id,
                                    const CreateMcpAuthRequest& request);
CommandResult update_mcp_connection(DatabasePool& db, const TokenCipher& cipher,
                                    const std::string& user_id, const std::string& provider,
                                    const UpdateMcpAuthRequest& request);
CommandResult delete_mcp_connection(DatabasePool& db, const std::string& user_id,
                                    const std::string& provider);

}  // namespace wexo::mcp_auth
