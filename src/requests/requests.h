#pragma once

// The requests that commands take as arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/time_point.h"

// The structured arguments of the data commands, fields in their declared order.
namespace wexo {

struct RegisterRequest {
    std::string username;
    std::string email;
    std::string password;
    std::optional<std::string> full_name;
};

struct LoginRequest {
    std::string email;  // an e-mail address or a user name
    std::string password;
};

struct ForgotPasswordRequest {
    std::string email;
};

struct ResetPasswordRequest {
    std::string token;
    std::string new_password;
};

struct CreateNoteRequest {
    std::string title;
    std::optional<std::string> content;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::string> color;
};

struct UpdateNoteRequest {
    std::int32_t id = 0;
    std::optional<std::string> title;
    std::optional<std::string> content;
    std::optional<std::vector<std::string>> tags;
    std::optional<bool> is_favorite;
    std::optional<bool> is_archived;
    std::optional<std::string> color;
};

// What a page says of a task when it adds one; the stored task carries the same fields.
struct TaskDetails {
    std::string title;
    std::optional<std::string> description;
    std::string status;
    std::optional<std::string> priority;
    std::optional<std::int32_t> duration_minutes;
    std::optional<std::vector<std::string>> tags;
    std::optional<Timestamp> due_date;
};

using CreateTaskRequest = TaskDetails;

struct UpdateTaskRequest {
    std::int32_t id = 0;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> status;
    std::optional<std::string> priority;
    std::optional<std::int32_t> duration_minutes;
    std::optional<std::vector<std::string>> tags;
    std::optional<Timestamp> due_date;
    std::optional<std::int32_t> position;
};

struct TaskPositionUpdate {
    std::int32_t id = 0;
    std::int32_t position = 0;
    std::string status;
};

// The user's account at an outside service.
struct ProviderAccount {
    std::string provider;
    std::string provider_user_id;
    std::optional<std::string> provider_username;
};

struct CreateMcpAuthRequest : ProviderAccount {
    std::string access_token;
    std::optional<std::string> refresh_token;
    std::optional<Timestamp> token_expires_at;
    Json provider_data;  // any JSON value, null included; the key must be present
};

struct UpdateMcpAuthRequest {
    std::optional<std::string> access_token;
    std::optional<std::string> refresh_token;
    std::optional<Timestamp> token_expires_at;
    std::optional<Json> provider_data;  // null counts as absent
};

}  // namespace wexo
