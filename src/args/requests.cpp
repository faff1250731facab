/*
 * Gives each request type a Shape: its name and its fields in order, each kept in a function-local
 * static that is built on first use. read_request looks up the shape for T and hands the JSON
 * value to read_struct, which reads fields in this order by name or by array position. Only the
 * types explicitly instantiated below are available through read_request. read_position_updates
 * applies the TaskPositionUpdate reader to each element of an array.
 */
#include "args/requests.h"

#include "args/shape.h"

namespace wexo::args {
namespace {

// The primary template is only declared, so each request type needs its own specialization below.
template <class T>
const Shape<T>& shape();

template <>
const Shape<RegisterRequest>& shape() {
    using R = RegisterRequest;
    // The order of fields is also the element order of the array form. For example, ["alice",
    // "a@x", "pw", "Alice"] fills username, email, password and full_name. Whether a field must be
    // given follows from its member type through FieldKind.
    static const Shape<R> kShape{
        "RegisterRequest",
        {field("username", &R::username), field("email", &R::email),
         field("password", &R::password), field("full_name", &R::full_name)}};
    return kShape;
}

template <>
const Shape<LoginRequest>& shape() {
    using R = LoginRequest;
    // Each static is built once, on the first read of that type; C++ makes that first
    // initialization thread-safe.
    static const Shape<R> kShape{"LoginRequest",
                                 {field("email", &R::email), field("password", &R::password)}};
    return kShape;
}

template <>
const Shape<ForgotPasswordRequest>& shape() {
    using R = ForgotPasswordRequest;
    static const Shape<R> kShape{"ForgotPasswordRequest", {field("email", &R::email)}};
    return kShape;
}

template <>
const Shape<ResetPasswordRequest>& shape() {
    using R = ResetPasswordRequest;
    static const Shape<R> kShape{
        "ResetPasswordRequest",
        {field("token", &R::token), field("new_password", &R::new_password)}};
    return kShape;
}

template <>
const Shape<CreateNoteRequest>& shape() {
    using R = CreateNoteRequest;
    static const Shape<R> kShape{"CreateNoteRequest",
                                 {field("title", &R::title), field("content", &R::content),
                                  field("tags", &R::tags), field("color", &R::color)}};
    return kShape;
}

template <>
const Shape<UpdateNoteRequest>& shape() {
    using R = UpdateNoteRequest;
    // id comes first, so in the array form the id is element 0, followed by the seven editable
    // fields.
    static const Shape<R> kShape{
        "UpdateNoteRequest",
        {field("id", &R::id), field("title", &R::title), field("content", &R::content),
         field("tags", &R::tags), field("is_favorite", &R::is_favorite),
         field("is_archived", &R::is_archived), field("color", &R::color)}};
    return kShape;
}

template <>
const Shape<CreateTaskRequest>& shape() {
    using R = CreateTaskRequest;
    static const Shape<R> kShape{"CreateTaskRequest",
                                 {field("title", &R::title), field("description", &R::description),
                                  field("status", &R::status), field("priority", &R::priority),
                                  field("duration_minutes", &R::duration_minutes),
                                  field("tags", &R::tags), field("due_date", &R::due_date)}};
    return kShape;
}

template <>
const Shape<UpdateTaskRequest>& shape() {
    using R = UpdateTaskRequest;
    // position is last, after the eight fields that UpdateTaskRequest shares with
    // CreateTaskRequest apart from id, so an array must have exactly nine elements.
    static const Shape<R> kShape{
        "UpdateTaskRequest",
        {field("id", &R::id), field("title", &R::title), field("description", &R::description),
         field("status", &R::status), field("priority", &R::priority),
         field("duration_minutes", &R::duration_minutes), field("tags", &R::tags),
         field("due_date", &R::due_date), field("position", &R::position)}};
    return kShape;
}

template <>
const Shape<TaskPositionUpdate>& shape() {
    using R = TaskPositionUpdate;
    // This is the element read for every entry of update_task_positions, either as {"id",
    // "position", "status"} or as [id, position, status].
    static const Shape<R> kShape{
        "TaskPositionUpdate",
        {field("id", &R::id), field("position", &R::position), field("status", &R::status)}};
    return kShape;
}

template <>
const Shape<CreateMcpAuthRequest>& shape() {
    using R = CreateMcpAuthRequest;
    static const Shape<R> kShape{
        "CreateMcpAuthRequest",
        {field("provider", &R::provider), field("provider_user_id", &R::provider_user_id),
         field("provider_username", &R::provider_username), field("access_token", &R::access_token),
         field("refresh_token", &R::refresh_token), field("token_expires_at", &R::token_expires_at),
         field("provider_data", &R::provider_data)}};
    return kShape;
}

template <>
const Shape<UpdateMcpAuthRequest>& shape() {
    using R = UpdateMcpAuthRequest;
    static const Shape<R> kShape{
        "UpdateMcpAuthRequest",
        {field("access_token", &R::access_token), field("refresh_token", &R::refresh_token),
         field("token_expires_at", &R::token_expires_at),
         field("provider_data", &R::provider_data)}};
    return kShape;
}

}  // namespace

// The template is defined only in this file, so it reaches other files only through the
// instantiations listed next.
template <class T>
Result<T> read_request(const Json& value) {
    return read_struct(value, shape<T>());
}

// Reading any type not listed here through read_request fails to link.
template Result<RegisterRequest> read_request(const Json&);
template Result<LoginRequest> read_request(const Json&);
template Result<ForgotPasswordRequest> read_request(const Json&);
template Result<ResetPasswordRequest> read_request(const Json&);
template Result<CreateNoteRequest> read_request(const Json&);
template Result<UpdateNoteRequest> read_request(const Json&);
template Result<CreateTaskRequest> read_request(const Json&);
template Result<UpdateTaskRequest> read_request(const Json&);
template Result<TaskPositionUpdate> read_request(const Json&);
template Result<CreateMcpAuthRequest> read_request(const Json&);
template Result<UpdateMcpAuthRequest> read_request(const Json&);

Result<std::vector<TaskPositionUpdate>> read_position_updates(const Json& value) {
    // A non-array is refused with a type cause, for example "invalid type: a map, expected a
    // sequence".
    if (!value.is_array()) return failure(invalid_type(value, "a sequence"));
    std::vector<TaskPositionUpdate> updates;
    updates.reserve(value.size());
    for (const auto& element : value) {
        auto update = read_request<TaskPositionUpdate>(element);
        // The first failing element's cause is returned as it is, with no index. ArgReader adds
        // the key and command around it.
        if (!update) return failure(std::move(update).error());
        updates.push_back(std::move(*update));
    }
    // An empty array gives an empty vector.
    return updates;
}

}  // namespace wexo::args
