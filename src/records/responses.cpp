/*
 * Builds the two plain answers: a token with its user, and a single message.
 */
#include "records/responses.h"

namespace wexo {

Json auth_response(const std::string& token, const UserResponse& user) {
    Json json = Json::object();
    json["token"] = token;
    json["user"] = to_json(user);
    return json;
}

Json message_response(const std::string& message) {
    Json json = Json::object();
    json["message"] = message;
    return json;
}

}  // namespace wexo
