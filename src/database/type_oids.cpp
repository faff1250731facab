/*
 * Maps a built-in PostgreSQL type OID to the name used in decoding errors by a linear search of a
 * fixed 22-entry table; any OID not listed, extension types included, yields nullopt.
 */
#include "database/type_oids.h"

#include <array>
#include <utility>

namespace wexo {

std::optional<std::string_view> builtin_type_name(unsigned type_oid) {
    static constexpr std::array<std::pair<unsigned, std::string_view>, 22> kNames{{
        {16, "boolean"},  {17, "bytea"},       {19, "name"},          {20, "int8"},
        {21, "int2"},     {23, "int4"},        {25, "text"},          {26, "oid"},
        {114, "json"},    {700, "float4"},     {701, "float8"},       {1007, "int4[]"},
        {1009, "text[]"}, {1042, "bpchar"},    {1043, "varchar"},     {1082, "date"},
        {1083, "time"},   {1114, "timestamp"}, {1184, "timestamptz"}, {1700, "numeric"},
        {2950, "uuid"},   {3802, "jsonb"},
    }};
    for (const auto& [known, name] : kNames) {
        if (known == type_oid) return name;
    }
    return std::nullopt;
}

}  // namespace wexo
