/*
 * Tests password hashing and checking. hash_password must give an Argon2id PHC string with fixed
 * costs and a fresh salt. verify_password must follow the variant, version and costs that a stored
 * string names, even for strings made by libargon2 with other settings. The string hash_argon2id
 * builds must equal libargon2's own encoding for the same input. A stored string that cannot be
 * read is a hashing error, while a readable one that cannot be checked is a mismatch.
 */
#include <argon2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "auth/argon2_run.h"
#include "auth/auth.h"

namespace wexo::auth {
namespace {

TEST(PasswordTest, HashesAsArgon2idPhcStringWithFreshSalt) {
    Result<std::string> first = hash_password("correct horse");
    Result<std::string> second = hash_password("correct horse");
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    // 16 bytes of salt and 32 of output in unpadded Base64: 22 and 43 characters.
    const std::regex phc(
        R"(\$argon2id\$v=19\$m=19456,t=2,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43})");
    EXPECT_TRUE(std::regex_match(*first, phc)) << *first;
    // The same password hashes differently each time, which shows that each hash draws a new salt.
    EXPECT_NE(*first, *second);
}

TEST(PasswordTest, VerifiesTheRightPasswordOnly) {
    Result<std::string> hash = hash_password("pässwörd");
    ASSERT_TRUE(hash);
    EXPECT_EQ(verify_password("pässwörd", *hash).value(), true);
    EXPECT_EQ(verify_password("passwörd", *hash).value(), false);
    // A one-letter change and an empty password are both mismatches rather than errors.
    EXPECT_EQ(verify_password("", *hash).value(), false);
}

// A hash made elsewhere with other costs and another variant verifies by what it names.
TEST(PasswordTest, VerifiesByTheParametersTheStringNames) {
    const std::string salt = "another salt value";
    struct Made {
        argon2_type type;
        uint32_t passes, memory_kib, lanes, version;
    };
    // The strings cover Argon2id with lower and higher costs and two lanes, Argon2i, and Argon2d
    // at the older version. Each has a 24-byte output, unlike hash_password's 32.
    for (const Made& made :
         {Made{Argon2_id, 1, 8, 1, ARGON2_VERSION_13}, Made{Argon2_id, 3, 64, 2, ARGON2_VERSION_13},
          Made{Argon2_i, 2, 32, 1, ARGON2_VERSION_13},
          Made{Argon2_d, 2, 16, 1, ARGON2_VERSION_10}}) {
        char encoded[256];
        ASSERT_EQ(
            argon2_hash(made.passes, made.memory_kib, made.lanes, "secret", 6, salt.data(),
                        salt.size(), nullptr, 24, encoded, sizeof encoded, made.type, made.version),
            ARGON2_OK);
        EXPECT_EQ(verify_password("secret", encoded).value(), true) << encoded;
        EXPECT_EQ(verify_password("Secret", encoded).value(), false) << encoded;
    }
}

// The work area is our own, so the string is made here rather than by libargon2:
// it must be the one libargon2 makes.
TEST(PasswordTest, HashIsTheStringLibargon2Makes) {
    const std::vector<unsigned char> salt{0,   1, 2, 250, 251, 252, 253, 254,
                                          255, 9, 8, 7,   6,   5,   4,   3};
    // The costs are given as passes, memory in KiB and lanes, the same order as the first three
    // arguments of argon2_hash below.
    const Argon2idHash made = hash_argon2id("pässwörd", salt, {2, 19456, 1}, 32);
    ASSERT_EQ(made.status, ARGON2_OK);
    char expected[128];
    ASSERT_EQ(
        argon2_hash(2, 19456, 1, "pässwörd", std::strlen("pässwörd"), salt.data(), salt.size(),
                    nullptr, 32, expected, sizeof expected, Argon2_id, ARGON2_VERSION_13),
        ARGON2_OK);
    EXPECT_EQ(made.phc, expected);
}

TEST(PasswordTest, UnreadableStoredHashIsAHashingError) {
    // The inputs are an empty string, plain text, an Argon2id string whose salt and hash are not
    // Base64, and a string naming another scheme in a form that is not read.
    for (const char* stored : {"", "plain text password", "$argon2id$v=19$m=19456,t=2,p=1$!!$??",
                               "$bcrypt$2b$10$abcdefghijklmnopqrstuv"}) {
        Result<bool> verified = verify_password("secret", stored);
        ASSERT_FALSE(verified) << stored;
        EXPECT_TRUE(verified.error().starts_with("Hashing error: ")) << verified.error();
    }
}

// Well-formed PHC strings that name another algorithm or lack the output cannot match.
TEST(PasswordTest, ReadableStringThatCannotBeCheckedIsAMismatch) {
    // One string is PHC-formed but names scrypt, the other is Argon2id with no output part; both
    // verify as false, not as errors.
    for (const char* stored : {"$scrypt$ln=15,r=8,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA",
                               "$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHQ"}) {
        Result<bool> verified = verify_password("secret", stored);
        ASSERT_TRUE(verified) << stored << ": " << verified.error();
        EXPECT_FALSE(*verified) << stored;
    }
}

}  // namespace
}  // namespace wexo::auth
