/*
 * Turns an mcp_auth row into an McpAuth, and an McpAuth into the JSON sent to pages. Decoding
 * reads every column through one RowReader, which stops at the first column that fails and reports
 * that column's text.
 */
#include "records/mcp_auth.h"

#include "records/json_values.h"
#include "records/row_reader.h"
#include "records/time_text.h"

namespace wexo {

Result<McpAuth> decode_mcp_auth(const Row& row) {
    McpAuth connection;
    RowReader reader(row);
    reader.read(connection.id, &Row::int4, "id");
    reader.read(connection.user_id, &Row::text, "user_id");
    reader.read(connection.provider, &Row::text, "provider");
    reader.read(connection.provider_user_id, &Row::text, "provider_user_id");
    reader.read(connection.provider_username, &Row::optional_text, "provider_username");
    reader.read(connection.access_token, &Row::text, "access_token");
    reader.read(connection.refresh_token, &Row::optional_text, "refresh_token");
    reader.read(connection.token_expires_at, &Row::optional_timestamptz, "token_expires_at");
    reader.read(connection.provider_data, &Row::optional_jsonb, "provider_data");
    reader.read(connection.created_at, &Row::timestamptz, "created_at");
    reader.read(connection.updated_at, &Row::timestamptz, "updated_at");
    // Returns the filled record, or the first column's failure if any read failed.
    return reader.finish(std::move(connection));
}

Json mcp_auth_response(const McpAuth& connection) {
    Json json = Json::object();
    json["id"] = connection.id;
    json["user_id"] = connection.user_id;
    json["provider"] = connection.provider;
    json["provider_user_id"] = connection.provider_user_id;
    // Absent values become null rather than missing keys, so every answer has the same nine keys.
    json["provider_username"] = optional_json(connection.provider_username);
    json["token_expires_at"] = optional_time_json(connection.token_expires_at);
    json["provider_data"] = optional_json(connection.provider_data);
    json["created_at"] = time_text(connection.created_at);
    json["updated_at"] = time_text(connection.updated_at);
    return json;
}

}  // namespace wexo
