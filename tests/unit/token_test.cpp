/*
 * Checks the token codec from both sides: sign_claims turns a Claims value into a dotted header,
 * payload and signature token, and verify_token_with reads one back against a key and a current
 * time. Helpers build tokens from raw header and payload text through sign_token_parts, so a
 * malformed header or payload still carries a matching signature and reaches the parser instead of
 * stopping at the signature check. Parameterized suites pin the refusal text for each bad token
 * and the grace allowed past expiry. The last tests tie token_length and the kMaxTokenBytes bound
 * to what signing actually issues.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "auth/token_codec.h"
#include "common/base64.h"
#include "common/json.h"

namespace wexo::auth {
namespace {

constexpr const char* kKey = "test signing key";
// A fixed current time keeps every expiry case deterministic; tokens are built with exp relative
// to it.
constexpr std::int64_t kNow = 1'750'000'000;
// The exact header text an issued token carries, as the Base64 check in the compact-format test
// requires.
constexpr const char* kHeader = R"({"typ":"JWT","alg":"HS256"})";

// Writes the claims in the same key order and spacing that sign_claims produces, so the
// compact-format test can compare decoded text byte for byte.
std::string claims_json(std::int64_t exp) {
    return R"({"sub":"user_0a1b2c","email":"ann@example.com","exp":)" + std::to_string(exp) + "}";
}

// Signs any header and payload text as given, whether or not it is valid JSON or holds the
// expected fields.
std::string token_with(const std::string& payload, const char* header = kHeader,
                       const char* key = kKey) {
    return sign_token_parts(header, payload, key).value();
}

TEST(TokenTest, SignsClaimsThatVerify) {
    Result<std::string> token = sign_claims({"user_0a1b2c", "ann@example.com", kNow + 100}, kKey);
    ASSERT_TRUE(token) << token.error();
    Result<Claims> claims = verify_token_with(*token, kKey, kNow);
    ASSERT_TRUE(claims) << claims.error();
    EXPECT_EQ(claims->sub, "user_0a1b2c");
    EXPECT_EQ(claims->email, "ann@example.com");
    // The claim comes back unsigned, so the signed time is cast before comparing.
    EXPECT_EQ(claims->exp, static_cast<std::uint64_t>(kNow + 100));
}

TEST(TokenTest, WritesCompactHeaderAndClaimsInUnpaddedUrlSafeBase64) {
    const std::string token = sign_claims({"user_0a1b2c", "ann@example.com", kNow}, kKey).value();
    // The header is everything before the first dot and the payload lies between the first and
    // last dots.
    const std::size_t first_dot = token.find('.');
    const std::size_t last_dot = token.rfind('.');
    EXPECT_EQ(base64_decode(token.substr(0, first_dot), kBase64Url).value(), kHeader);
    EXPECT_EQ(
        base64_decode(token.substr(first_dot + 1, last_dot - first_dot - 1), kBase64Url).value(),
        claims_json(kNow));
    // None of '+', '/' or '=' appears anywhere, which shows the URL-safe alphabet with no padding.
    EXPECT_EQ(token.find_first_of("+/="), std::string::npos);
}

TEST(TokenTest, ClaimWithoutJsonFormIsAJwtError) {
    // These bytes are not valid UTF-8, so the e-mail has no JSON string form and signing fails
    // with the codec's error prefix.
    Result<std::string> token = sign_claims({"user_0a1b2c", "\xff\xfe", kNow}, kKey);
    ASSERT_FALSE(token);
    EXPECT_TRUE(token.error().starts_with("JWT error: ")) << token.error();
}

struct RefusalCase {
    const char* name;
    std::string token;
    // Errors that carry a parser's detail are matched by prefix only, so the detail text can
    // change without breaking the case.
    const char* text;  // the whole failure, or its beginning when `prefix_only`
    bool prefix_only = false;
};

// Gives each parameter its case name when gtest prints it.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class TokenRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(TokenRefusalTest, FailsWithTheVerifierDescription) {
    const RefusalCase& c = GetParam();
    Result<Claims> claims = verify_token_with(c.token, kKey, kNow);
    ASSERT_FALSE(claims);
    if (c.prefix_only) {
        EXPECT_TRUE(claims.error().starts_with(c.text)) << claims.error();
    } else {
        EXPECT_EQ(claims.error(), c.text);
    }
}

std::string signed_text(const std::string& text) {
    // Appends the signature of the whole text, so a deliberately bad payload segment still
    // verifies as signed.
    return text + "." + token_signature(text, kKey).value();
}

std::string with_signature_of(const std::string& token, const std::string& other) {
    // The second substr starts at the dot, so the result keeps one dot before the borrowed
    // signature.
    return token.substr(0, token.rfind('.')) + other.substr(other.rfind('.'));
}

// Valid for 100 seconds past kNow. kSignedPart is its header and payload, without the final dot.
const std::string kValid = token_with(claims_json(kNow + 100));
const std::string kSignedPart = kValid.substr(0, kValid.rfind('.'));

// Claims whose e-mail address makes the signed token exactly `size` bytes long.
std::string token_of_size(std::size_t size) {
    // size must be at least base, since the difference is unsigned.
    const std::size_t base = token_with(claims_json(kNow + 100)).size();
    std::string email = "ann@example.com";
    // Three bytes of claims take four of Base64.
    email += std::string((size - base) / 4 * 3, 'n');
    std::string token;
    // Tries zero to three further bytes and stops at the first token of exactly size bytes; after
    // four tries it returns the last one built.
    for (std::size_t extra = 0; token.size() != size && extra < 4; ++extra) {
        token = token_with(R"({"sub":"user_0a1b2c","email":")" + email + std::string(extra, 'n') +
                           R"(","exp":)" + std::to_string(kNow + 100) + "}");
    }
    return token;
}

// A header of many keys, or nested deep, costs a reader that is not linear in its length, or
// one that copies it recursively.
std::string header_with(const std::string& members) {
    // The extra members follow typ and alg, so alg is always present and the header is refused for
    // its size or depth alone.
    return R"({"typ":"JWT","alg":"HS256",)" + members + "}";
}

std::string many_keys(int count) {
    std::string members;
    // Writes "k0":0,"k1":0 and so on, with a comma only between members.
    for (int i = 0; i < count; ++i) members += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return members;
}

std::string nested(int depth) {
    // depth opening brackets then depth closing ones, one array inside another.
    return R"("deep":)" + std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// Refusals of the header itself come before the signature check: the unsigned headers that are not
// Base64 or not JSON report those faults. The unsigned header of 500 keys parses and so ends at
// InvalidSignature, while 100000 keys give InvalidToken. Any aud claim, string or list, is
// refused, and 61 seconds past expiry is beyond the grace.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenRefusalTest,
    testing::Values(
        RefusalCase{"NoDot", "abc", "JWT error: InvalidToken"},
        RefusalCase{"OneDot", "abc.def", "JWT error: InvalidToken"},
        RefusalCase{"Empty", "", "JWT error: InvalidToken"},
        RefusalCase{"OtherAlgorithm",
                    token_with(claims_json(kNow + 100), R"({"typ":"JWT","alg":"HS512"})"),
                    "JWT error: InvalidAlgorithm"},
        RefusalCase{"NoneAlgorithm", token_with(claims_json(kNow + 100), R"({"alg":"none"})"),
                    "JWT error: InvalidAlgorithm"},
        RefusalCase{"OtherKey", token_with(claims_json(kNow + 100), kHeader, "another key"),
                    "JWT error: InvalidSignature"},
        RefusalCase{"AlteredPayload",
                    with_signature_of(token_with(claims_json(kNow + 200)), kValid),
                    "JWT error: InvalidSignature"},
        RefusalCase{"NoSignature", kSignedPart + ".", "JWT error: InvalidSignature"},
        RefusalCase{"ExpiredBeyondGrace", token_with(claims_json(kNow - 61)),
                    "JWT error: ExpiredSignature"},
        RefusalCase{"StringAudience",
                    token_with(R"({"sub":"u","email":"e","exp":)" + std::to_string(kNow) +
                               R"(,"aud":"app"})"),
                    "JWT error: InvalidAudience"},
        RefusalCase{"ListAudience",
                    token_with(R"({"sub":"u","email":"e","exp":)" + std::to_string(kNow) +
                               R"(,"aud":["app","web"]})"),
                    "JWT error: InvalidAudience"},
        RefusalCase{"HeaderNotBase64", "e+J9." + kValid.substr(kValid.find('.') + 1),
                    "JWT error: Base64 error: ", true},
        RefusalCase{"HeaderNotJson",
                    base64_encode("{alg", kBase64Url) + "." + kValid.substr(kValid.find('.') + 1),
                    "JWT error: JSON error: ", true},
        RefusalCase{"HeaderNumberOutOfRange",
                    base64_encode(R"({"alg":"HS256","n":1e1000})", kBase64Url) + "." +
                        kValid.substr(kValid.find('.') + 1),
                    "JWT error: JSON error: ", true},
        RefusalCase{"HeaderWithoutAlg", token_with(claims_json(kNow), R"({"typ":"JWT"})"),
                    "JWT error: JSON error: missing field `alg`"},
        RefusalCase{"PayloadNotBase64",
                    signed_text(base64_encode(kHeader, kBase64Url) + ".pay=load"),
                    "JWT error: Base64 error: ", true},
        RefusalCase{"PayloadNotJson", token_with("not json"), "JWT error: JSON error: ", true},
        RefusalCase{"PayloadNotObject", token_with("[1]"), "JWT error: JSON error: ", true},
        RefusalCase{"MissingExp", token_with(R"({"sub":"u","email":"e"})"),
                    "JWT error: JSON error: missing field `exp`"},
        RefusalCase{"MissingSub", token_with(R"({"email":"e","exp":1})"),
                    "JWT error: JSON error: missing field `sub`"},
        RefusalCase{"NegativeExp", token_with(R"({"sub":"u","email":"e","exp":-1})"),
                    "JWT error: JSON error: ", true},
        RefusalCase{"FractionalExp", token_with(R"({"sub":"u","email":"e","exp":1.5})"),
                    "JWT error: JSON error: ", true},
        RefusalCase{"ExpOutOfRange", token_with(R"({"sub":"u","email":"e","exp":1e1000})"),
                    "JWT error: JSON error: ", true},
        RefusalCase{"NumericSub", token_with(R"({"sub":7,"email":"e","exp":1})"),
                    "JWT error: JSON error: ", true},
        RefusalCase{"LongerThanAnyIssued", token_of_size(kMaxTokenBytes + 1),
                    "JWT error: InvalidToken"},
        RefusalCase{"HundredThousandHeaderKeys",
                    base64_encode(header_with(many_keys(100000)), kBase64Url) + "." +
                        kValid.substr(kValid.find('.') + 1),
                    "JWT error: InvalidToken"},
        RefusalCase{"HeaderNestedBeyondTheBound",
                    token_with(claims_json(kNow + 100), header_with(nested(300)).c_str()),
                    "JWT error: JSON error: nested deeper than 256 levels"},
        RefusalCase{"UnsignedHeaderOfManyKeys",
                    base64_encode(header_with(many_keys(500)), kBase64Url) + "." +
                        kValid.substr(kValid.find('.') + 1),
                    "JWT error: InvalidSignature"}),
    [](const testing::TestParamInfo<RefusalCase>& param) { return param.param.name; });

// exp_offset is added to kNow; accepted tells whether verification at kNow must succeed.
struct GraceCase {
    std::int64_t exp_offset;
    bool accepted;
};

// Prints, for example, "exp now-30".
void PrintTo(const GraceCase& c, std::ostream* out) {
    *out << "exp now" << c.exp_offset;
}

class TokenGraceTest : public testing::TestWithParam<GraceCase> {};

TEST_P(TokenGraceTest, AcceptsUpToSixtySecondsPastExpiry) {
    const Result<Claims> claims =
        verify_token_with(token_with(claims_json(kNow + GetParam().exp_offset)), kKey, kNow);
    EXPECT_EQ(claims.has_value(), GetParam().accepted);
}

// The boundary sits between 60 and 61 seconds past expiry: -60 is still accepted and -61 is not.
INSTANTIATE_TEST_SUITE_P(Cases, TokenGraceTest,
                         testing::Values(GraceCase{0, true}, GraceCase{-30, true},
                                         GraceCase{-60, true}, GraceCase{-61, false},
                                         GraceCase{-86400, false}));

TEST(TokenTest, TokensUpToTheBoundVerify) {
    // A token of exactly the bound verifies, so the length check refuses only longer ones.
    const std::string longest = token_of_size(kMaxTokenBytes);
    ASSERT_EQ(longest.size(), kMaxTokenBytes);
    EXPECT_TRUE(verify_token_with(longest, kKey, kNow));
    // 200 header keys and arrays 250 deep stay within the parser's bounds when the header is
    // properly signed.
    EXPECT_TRUE(
        verify_token_with(token_with(claims_json(kNow + 100),
                                     header_with(many_keys(200) + "," + nested(250)).c_str()),
                          kKey, kNow));
}

// An address as long as mail allows gives a token of a few hundred bytes; a far longer one
// gives none, rather than one that no later call could use.
TEST(TokenTest, IssuesNoTokenThatVerificationWouldRefuse) {
    // 254 bytes is the longest mail address. 5000 bytes still fits in 8192 once Base64 grows it by
    // a third, while 6100 and 100000 do not.
    for (const std::size_t length : {254, 5000, 6100, 100000}) {
        SCOPED_TRACE(length);
        const Result<std::string> token =
            sign_claims({"user_0a1b2c", std::string(length, 'a'), kNow + 100}, kKey);
        if (token) {
            EXPECT_TRUE(verify_token_with(*token, kKey, kNow));
        } else {
            EXPECT_EQ(token.error(), "JWT error: the token would be longer than 8192 bytes");
        }
        // The cutoff lies somewhere between 5000 and 6100; only those two lengths are checked near
        // it.
        EXPECT_EQ(token.has_value(), length < 6000);
    }
}

// The length is known before signing, whatever the escapes of the address's JSON text and the
// padding Base64 would have needed.
TEST(TokenTest, TokenLengthIsTheSignedTokensLength) {
    // Covers characters that JSON must escape, multibyte UTF-8, addresses of one and two bytes
    // that leave different Base64 remainders, and 1000 control characters, each written as an
    // escape.
    for (const std::string& email :
         {std::string("ann@example.com"), std::string("a\"b\\c\x01\x1f\x7f\n"),
          std::string("Grüße 🎉 日本語"), std::string("x"), std::string("xy"),
          std::string(1000, '\x02')}) {
        for (const std::string& sub : {std::string("user_0a1b2c"), std::string("u")}) {
            const Claims claims{sub, email, kNow};
            EXPECT_EQ(token_length(claims).value(), sign_claims(claims, kKey).value().size())
                << email;
        }
    }
    // Invalid UTF-8 makes token_length fail the same way sign_claims does.
    EXPECT_TRUE(token_length({"user_0a1b2c", "\xff", kNow}).error().starts_with("JWT error: "));
}

TEST(TokenTest, IgnoresOtherClaims) {
    // The nbf value is far past kNow, and iss and a null aud are present, yet the token verifies,
    // so none of these is checked.
    const std::string payload = R"({"sub":"u","email":"e","exp":)" + std::to_string(kNow) +
                                R"(,"nbf":99999999999,"iss":"elsewhere","aud":null})";
    EXPECT_TRUE(verify_token_with(token_with(payload), kKey, kNow));
}

}  // namespace
}  // namespace wexo::auth
