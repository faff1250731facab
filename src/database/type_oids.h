#pragma once

// PostgreSQL's built-in type OIDs.

#include <optional>
#include <string_view>

namespace wexo {

// The fixed OIDs of the built-in PostgreSQL types that statements send and rows decode.
namespace oid {
inline constexpr unsigned kBool = 16;
inline constexpr unsigned kName = 19;
inline constexpr unsigned kInt8 = 20;
inline constexpr unsigned kInt4 = 23;
inline constexpr unsigned kText = 25;
inline constexpr unsigned kOid = 26;
inline constexpr unsigned kTextArray = 1009;
inline constexpr unsigned kBpchar = 1042;
inline constexpr unsigned kVarchar = 1043;
inline constexpr unsigned kTimestamptz = 1184;
inline constexpr unsigned kJsonb = 3802;
// Types made by extensions get OIDs from here on; their names come from the catalog.
inline constexpr unsigned kFirstUserDefined = 16384;
}  // namespace oid

// The name of a common built-in type, for decoding errors.
std::optional<std::string_view> builtin_type_name(unsigned type_oid);

}  // namespace wexo
