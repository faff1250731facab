/*
 * Tests how Row decodes jsonb and timestamptz columns from texts no well-behaved source would
 * send. Each case builds a one-column row named "v" and expects either a clean decode or an error
 * naming that column. For jsonb the nesting bound is 256 levels, whether by arrays or objects. For
 * timestamptz, years beyond the last accepted one, years too long for a 64-bit integer and
 * negative years are refused with the column's text quoted.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "database/database.h"
#include "database/type_oids.h"

namespace wexo {
namespace {

// Texts only a server, or another client's stored value, could send.
struct HostileColumn {
    const char* name;
    // Chooses the decoder: kJsonb cases go through jsonb, every other oid through timestamptz.
    unsigned type_oid;
    std::string text;
    std::string failure;  // empty when the column decodes
};

void PrintTo(const HostileColumn& c, std::ostream* out) {
    *out << c.name;
}

// nested_arrays(2) is "[[]]", an array nesting exactly depth levels deep.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// deep_object(2) is {"next":{"next":null}}, so depth counts the objects around the null.
std::string deep_object(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += R"({"next":)";
    return text + "null" + std::string(depth, '}');
}

std::string timestamptz_failure(const std::string& text) {
    return R"(error decoding column "v": invalid timestamptz value ")" + text + "\"";
}

// A year of eighty nines, far beyond what a 64-bit integer can hold.
const std::string kEightyDigitYear = std::string(80, '9') + "-01-01 00:00:00+00";
// A year equal to the largest signed 64-bit value, which fits an integer yet must still be
// refused.
const std::string kLargestYear = "9223372036854775807-12-31 23:59:59+00";

class RowParserTest : public testing::TestWithParam<HostileColumn> {};

// Success maps to an empty text, so one equality covers both the decoding and the failing cases.
template <class T>
std::string failure_text(const Result<T>& decoded) {
    return decoded ? "" : decoded.error();
}

TEST_P(RowParserTest, DecodesOrFailsNamingTheColumn) {
    const HostileColumn& c = GetParam();
    const Row row({{"v", c.type_oid, c.text}});
    EXPECT_EQ(c.type_oid == oid::kJsonb ? failure_text(row.jsonb("v"))
                                        : failure_text(row.timestamptz("v")),
              c.failure);
}

// 256 levels decode and 257 fail, while 50000 nested objects fail with the same message; the
// cut-short text reports byte 6 for a five-byte input; the year 294276 decodes, but any larger,
// longer or negative year fails, with or without " BC".
INSTANTIATE_TEST_SUITE_P(
    Cases, RowParserTest,
    testing::Values(
        HostileColumn{"JsonbAtTheBound", oid::kJsonb, nested_arrays(256), ""},
        HostileColumn{"JsonbArraysBeyondTheBound", oid::kJsonb, nested_arrays(257),
                      R"(error decoding column "v": invalid jsonb value: nested deeper than 256 )"
                      R"(levels)"},
        HostileColumn{"JsonbFiftyThousandObjectsDeep", oid::kJsonb, deep_object(50000),
                      R"(error decoding column "v": invalid jsonb value: nested deeper than 256 )"
                      R"(levels)"},
        HostileColumn{"JsonbCutShort", oid::kJsonb, R"({"a":)",
                      R"(error decoding column "v": invalid jsonb value: not valid JSON (at byte )"
                      R"(6))"},
        HostileColumn{"TimestamptzOfPostgresLastYear", oid::kTimestamptz,
                      "294276-12-31 23:59:59.999999+00", ""},
        HostileColumn{"TimestamptzOfAnEightyDigitYear", oid::kTimestamptz, kEightyDigitYear,
                      timestamptz_failure(kEightyDigitYear)},
        HostileColumn{"TimestamptzOfAnEightyDigitYearBC", oid::kTimestamptz,
                      kEightyDigitYear + " BC", timestamptz_failure(kEightyDigitYear + " BC")},
        HostileColumn{"TimestamptzOfTheLargestYear", oid::kTimestamptz, kLargestYear,
                      timestamptz_failure(kLargestYear)},
        HostileColumn{"TimestamptzOfTheLargestYearBC", oid::kTimestamptz, kLargestYear + " BC",
                      timestamptz_failure(kLargestYear + " BC")},
        HostileColumn{"TimestamptzOfANegativeYear", oid::kTimestamptz, "-5-01-01 00:00:00+00",
                      timestamptz_failure("-5-01-01 00:00:00+00")}),
    [](const testing::TestParamInfo<HostileColumn>& param) { return param.param.name; });

}  // namespace
}  // namespace wexo
