#pragma once

// The connection record, read from its row and answered as JSON.

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "database/database.h"
#include "requests/requests.h"

namespace wexo {

// A row of `mcp_auth`: one user's connection to an outside service.
struct McpAuth : ProviderAccount {
    std::int32_t id = 0;
    std::string user_id;
    // Both tokens as stored: sealed.
    std::string access_token;
    std::optional<std::string> refresh_token;
    std::optional<Timestamp> token_expires_at;
    std::optional<Json> provider_data;
    Timestamp created_at;
    Timestamp updated_at;
};

Result<McpAuth> decode_mcp_auth(const Row& row);

// The connection as the pages see it: the stored service tokens never travel back.
Json mcp_auth_response(const McpAuth& connection);

}  // namespace wexo
