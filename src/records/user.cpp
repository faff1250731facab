/*
 * Decodes a users row into a User and narrows it for pages in two steps. user_response copies the
 * seven public fields into a UserResponse, leaving out the password hash and the three times.
 * to_json then writes that as a JSON object. Decoding stops at the first failing column.
 */
#include "records/user.h"

#include "records/json_values.h"
#include "records/row_reader.h"

namespace wexo {

Result<User> decode_user(const Row& row) {
    User user;
    RowReader reader(row);
    reader.read(user.id, &Row::text, "id");
    reader.read(user.email, &Row::text, "email");
    reader.read(user.username, &Row::text, "username");
    reader.read(user.password, &Row::text, "password");
    reader.read(user.full_name, &Row::optional_text, "full_name");
    reader.read(user.avatar_url, &Row::optional_text, "avatar_url");
    reader.read(user.is_verified, &Row::boolean, "is_verified");
    reader.read(user.is_active, &Row::boolean, "is_active");
    reader.read(user.created_at, &Row::timestamptz, "created_at");
    reader.read(user.updated_at, &Row::timestamptz, "updated_at");
    reader.read(user.last_login_at, &Row::optional_timestamptz, "last_login_at");
    return reader.finish(std::move(user));
}

UserResponse user_response(const User& user) {
    // Aggregate initialization follows UserResponse's field order, so reordering its fields
    // changes which value lands where.
    return {user.id,         user.email,       user.username, user.full_name,
            user.avatar_url, user.is_verified, user.is_active};
}

Json to_json(const UserResponse& user) {
    Json json = Json::object();
    json["id"] = user.id;
    json["email"] = user.email;
    json["username"] = user.username;
    // An absent name or avatar becomes null.
    json["full_name"] = optional_json(user.full_name);
    json["avatar_url"] = optional_json(user.avatar_url);
    json["is_verified"] = user.is_verified;
    json["is_active"] = user.is_active;
    return json;
}

}  // namespace wexo
