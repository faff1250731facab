/*
 * Each typed accessor looks its key up in the call's JSON payload and passes the value to a reader
 * from args/values.h or args/requests.h. lookup fails for a bytes payload or a missing key. read()
 * wraps a reader's cause in invalid_args but passes lookup's text on unchanged, since that text is
 * already wrapped.
 */
#include "args/arg_reader.h"

#include "args/values.h"

namespace wexo::args {

Result<std::string> ArgReader::text(std::string_view key) const {
    return read(key, &read_string);
}

Result<std::optional<std::string>> ArgReader::optional_text(std::string_view key) const {
    const auto* args = std::get_if<Json>(&payload_);
    // A bytes payload, a non-object, or an absent key all mean "not given". A key that is present
    // still goes through text(), so a value of the wrong kind fails instead of counting as absent.
    if (args == nullptr || !args->is_object() || !args->contains(key)) {
        return std::optional<std::string>();
    }
    auto value = text(key);
    if (!value) return failure(std::move(value).error());
    return std::optional<std::string>(std::move(*value));
}

Result<std::int32_t> ArgReader::i32(std::string_view key) const {
    return read(key, &read_i32);
}

Result<std::vector<TaskPositionUpdate>> ArgReader::position_updates(std::string_view key) const {
    return read(key, &read_position_updates);
}

Result<const Json*> ArgReader::lookup(std::string_view key) const {
    const auto* args = std::get_if<Json>(&payload_);
    if (!args) {
        return failure(invalid_args(key, "command " + std::string(command_) +
                                             " expected a value for key " + std::string(key) +
                                             " but the IPC call used a bytes payload"));
    }
    // Arguments that are JSON but not an object fall through to the missing-key error.
    if (args->is_object()) {
        if (auto found = args->find(key); found != args->end()) return &*found;
    }
    return failure(invalid_args(
        key, "command " + std::string(command_) + " missing required key " + std::string(key)));
}

std::string ArgReader::invalid_args(std::string_view key, std::string_view cause) const {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
           "`: " + std::string(cause);
}

}  // namespace wexo::args
