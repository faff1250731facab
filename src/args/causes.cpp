/*
 * Builds the cause texts that readers return. describe names the found value's kind and, for
 * scalars, shows its JSON text, so invalid_type and invalid_value read alike for every kind.
 */
#include "args/causes.h"

namespace wexo::args {

std::string describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "boolean `" + value.dump() + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case Json::value_t::string:
            // dump keeps the quotes and escapes, giving for example: string "x".
            return "string " + value.dump();
        case Json::value_t::array:
            return "a sequence";
        case Json::value_t::object:
            return "a map";
        // Binary and discarded values leave the switch and are described as "bytes".
        case Json::value_t::binary:
        case Json::value_t::discarded:
            break;
    }
    return "bytes";
}

std::string invalid_type(const Json& found, std::string_view expected) {
    return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& found, std::string_view expected) {
    return "invalid value: " + describe(found) + ", expected " + std::string(expected);
}

// For example, invalid_length(3, "fewer elements in array") gives "invalid length 3, expected
// fewer elements in array".
std::string invalid_length(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view field) {
    return "missing field `" + std::string(field) + "`";
}

}  // namespace wexo::args
