/*
 * Reads named arguments of a shell operation from its JSON object; each reader fails with the key
 * and the expected kind. A value given as null counts the same as a missing key.
 */
#include "platform/shell/operation_args.h"

#include <limits>

namespace wexo::shell {

namespace {

const Json* find(const Json& args, std::string_view key) {
    // Arguments that are not an object give no value for any key.
    if (!args.is_object()) return nullptr;
    auto found = args.find(key);
    return found == args.end() || found->is_null() ? nullptr : &*found;
}

Unexpected<std::string> invalid(std::string_view key, std::string_view expected) {
    return failure("invalid argument `" + std::string(key) + "`: expected " +
                   std::string(expected));
}

}  // namespace

Result<std::string> text_arg(const Json& args, std::string_view key) {
    const Json* value = find(args, key);
    if (value == nullptr || !value->is_string()) return invalid(key, "a text");
    return value->get<std::string>();
}

Result<std::optional<std::string>> optional_text_arg(const Json& args, std::string_view key) {
    const Json* value = find(args, key);
    // Absent or null yields an empty optional rather than a failure.
    if (value == nullptr) return std::optional<std::string>();
    if (!value->is_string()) return invalid(key, "a text");
    return std::optional<std::string>(value->get<std::string>());
}

Result<std::uint32_t> id_arg(const Json& args, std::string_view key) {
    const Json* value = find(args, key);
    // Only non-negative JSON integers up to 4294967295 pass: -1, 1.5 and 4294967296 are all
    // refused.
    if (value == nullptr || !value->is_number_unsigned() ||
        value->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        return invalid(key, "a whole number");
    }
    return value->get<std::uint32_t>();
}

Result<std::optional<double>> optional_number_arg(const Json& args, std::string_view key) {
    const Json* value = find(args, key);
    if (value == nullptr) return std::optional<double>();
    // Integers and fractions are both accepted and read as double.
    if (!value->is_number()) return invalid(key, "a number");
    return std::optional<double>(value->get<double>());
}

Result<std::optional<bool>> optional_flag_arg(const Json& args, std::string_view key) {
    const Json* value = find(args, key);
    if (value == nullptr) return std::optional<bool>();
    if (!value->is_boolean()) return invalid(key, "true or false");
    return std::optional<bool>(value->get<bool>());
}

}  // namespace wexo::shell
