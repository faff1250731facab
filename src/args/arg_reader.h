#pragma once

// Reads one call's arguments by key and kind, with the call's error texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args/requests.h"
#include "common/json.h"
#include "common/result.h"
#include "platform/shell/invoke.h"
#include "requests/requests.h"

namespace wexo::args {

// Reads the keys of one call's arguments by kind. Every failure is the whole error text of the
// call: "invalid args `{key}` for command `{command}`: {cause}".
class ArgReader {
  public:
    ArgReader(std::string_view command, const shell::InvokePayload& payload)
        : command_(command), payload_(payload) {}

    Result<std::string> text(std::string_view key) const;
    // The text under the key, or none when the arguments have no such key.
    Result<std::optional<std::string>> optional_text(std::string_view key) const;
    Result<std::int32_t> i32(std::string_view key) const;
    template <class T>
    Result<T> request(std::string_view key) const {
        return read(key, &read_request<T>);
    }
    Result<std::vector<TaskPositionUpdate>> position_updates(std::string_view key) const;

  private:
    template <class T>
    Result<T> read(std::string_view key, Result<T> (*reader)(const Json&)) const {
        auto value = lookup(key);
        if (!value) return failure(std::move(value).error());
        auto read = reader(**value);
        if (!read) return failure(invalid_args(key, read.error()));
        return read;
    }

    // The value under the key, or the call's error text when there is none.
    Result<const Json*> lookup(std::string_view key) const;
    std::string invalid_args(std::string_view key, std::string_view cause) const;

    std::string_view command_;
    const shell::InvokePayload& payload_;
};

}  // namespace wexo::args
