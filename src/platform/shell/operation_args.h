#pragma once

// Readers of shell operations' arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::shell {

// Readers of a shell operation's arguments; failures name the key and what it must be.
Result<std::string> text_arg(const Json& args, std::string_view key);
Result<std::optional<std::string>> optional_text_arg(const Json& args, std::string_view key);
Result<std::uint32_t> id_arg(const Json& args, std::string_view key);
Result<std::optional<double>> optional_number_arg(const Json& args, std::string_view key);
Result<std::optional<bool>> optional_flag_arg(const Json& args, std::string_view key);

}  // namespace wexo::shell
