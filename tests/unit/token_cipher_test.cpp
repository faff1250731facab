/*
 * Tests TokenCipher, which seals a token into "v1:" followed by padded Base64 of nonce, ciphertext
 * and tag, tied to a binding made by token_binding from three strings. It also opens such values
 * back into the token. The tests check round trips for empty, long, non-ASCII and NUL-containing
 * tokens, and that two seals of one token differ. A cipher built from the same key text opens
 * another's values. Malformed, damaged, foreign-key or wrongly bound values are refused with fixed
 * error texts.
 */
#include "mcp_auth/token_cipher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

namespace wexo::mcp_auth {
namespace {

constexpr const char* kDamaged =
    "Sealed token: damaged, sealed with another key or for another row";

// One cipher is shared by all tests and built once on first use.
const TokenCipher& cipher() {
    static const TokenCipher test_cipher("test-encryption-key-s3cr3t");
    return test_cipher;
}

// 16 bytes: with nonce and tag its Base64 ends in padding.
const std::string kToken = "ghp-s3cr3t-token";
const std::string kBinding = token_binding("user_0a1b2c", "github", "access_token");

std::string sealed(const std::string& token, const std::string& binding = kBinding) {
    auto value = cipher().seal(token, binding);
    EXPECT_TRUE(value) << value.error();
    // A failed seal is recorded and yields an empty string, so the calling test carries on and
    // fails on its own checks.
    return value ? *value : "";
}

std::string with_character_changed(std::string text, std::size_t index) {
    // Swaps in 'A' or 'B', whichever differs, so the text always changes and stays inside the
    // Base64 alphabet.
    text[index] = text[index] == 'A' ? 'B' : 'A';
    return text;
}

TEST(TokenCipherTest, SealedTextsOpenToTheirToken) {
    std::string long_unicode;
    for (int i = 0; i < 5000; ++i) long_unicode += "ключ漢😀é";
    for (const std::string& token : {std::string(), std::string("ghp-s3cr3t-access"), long_unicode,
                                     std::string("nul\0inside", 10)}) {
        SCOPED_TRACE(token.substr(0, 20));
        const std::string value = sealed(token);
        // Worked size for the empty token: 12 + 0 + 16 = 28 bytes, (28 + 2) / 3 = 10 groups of 4
        // characters, 40 + 3 = 43 characters.
        EXPECT_THAT(value, ::testing::StartsWith("v1:"));
        // nonce, ciphertext and tag, padded Base64
        EXPECT_EQ(value.size(), 3 + 4 * ((12 + token.size() + 16 + 2) / 3));
        if (!token.empty()) {
            // Skipped for the empty token, which find locates at position 0 in any string.
            EXPECT_EQ(value.find(token), std::string::npos);
        }
        const auto opened = cipher().open(value, kBinding);
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(*opened, token);
    }
}

TEST(TokenCipherTest, TwoSealsOfOneTextDiffer) {
    const std::string first = sealed(kToken);
    const std::string second = sealed(kToken);
    // Three prefix characters plus 16 Base64 characters cover exactly the 12-byte nonce, so
    // comparing them shows the nonces themselves differ.
    EXPECT_NE(first, second);
    // The nonces differ, not only the rest.
    EXPECT_NE(first.substr(0, 3 + 16), second.substr(0, 3 + 16));
}

TEST(TokenCipherTest, ACipherOfTheSameSettingOpensIt) {
    const TokenCipher again("test-encryption-key-s3cr3t");
    const auto opened = again.open(sealed(kToken), kBinding);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, kToken);
}

TEST(TokenCipherTest, DamagedValuesAreRefused) {
    const std::string value = sealed(kToken);
    const std::string body = value.substr(3);
    // 27 bytes leave 15 after a 12-byte nonce, too few for a 16-byte tag, so open reports "too
    // short" rather than damaged; 27 bytes encode to 36 characters without padding.
    unsigned char short_bytes[27] = {};
    std::string too_short(36, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(too_short.data()), short_bytes, 27);
    // "last group dropped" still parses: kToken seals to 44 bytes, and cutting the final group
    // leaves 42, enough room for nonce and tag, so it fails only at authentication and reads as
    // damaged.
    const struct {
        const char* name;
        std::string value;
        std::string error;
    } cases[] = {
        {"empty", "", "Sealed token: not a sealed value"},
        {"plain token", kToken, "Sealed token: not a sealed value"},
        {"other version", "v2:" + body, "Sealed token: not a sealed value"},
        {"outside the alphabet", "v1:" + body.substr(0, 8) + "*" + body.substr(9),
         "Sealed token: not valid Base64"},
        {"line break", "v1:" + body.substr(0, 8) + "\n" + body.substr(8),
         "Sealed token: not valid Base64"},
        {"padding only", "v1:====", "Sealed token: not valid Base64"},
        {"padding dropped", "v1:" + body.substr(0, body.find('=')),
         "Sealed token: not valid Base64"},
        {"no tag room", "v1:" + too_short, "Sealed token: too short"},
        {"nonce changed", with_character_changed(value, 3 + 2), kDamaged},
        {"ciphertext changed", with_character_changed(value, 3 + 20), kDamaged},
        {"tag changed", with_character_changed(value, value.size() - 5), kDamaged},
        {"last group dropped", value.substr(0, value.size() - 4), kDamaged},
    };
    // Guards the "padding dropped" case: without an '=' in body, find would return npos and that
    // case would keep the whole body.
    ASSERT_NE(body.find('='), std::string::npos) << "the fixture needs a padded value";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = cipher().open(c.value, kBinding);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), c.error);
    }
}

TEST(TokenCipherTest, AnotherKeyCannotOpenIt) {
    const TokenCipher other("another-encryption-key-s3cr3t");
    const auto opened = other.open(sealed(kToken), kBinding);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), kDamaged);
}

TEST(TokenCipherTest, AValueOpensOnlyForItsOwnRowAndColumn) {
    const std::string value = sealed(kToken);
    for (const std::string& binding :
         {token_binding("user_ffffff", "github", "access_token"),
          token_binding("user_0a1b2c", "gitlab", "access_token"),
          token_binding("user_0a1b2c", "github", "refresh_token"), std::string()}) {
        // The empty string is among the refused bindings, so a value does not open without its
        // binding.
        const auto opened = cipher().open(value, binding);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), kDamaged);
    }
}

TEST(TokenCipherTest, BindingsOfDifferentRowsDiffer) {
    // Bindings must keep field boundaries: plain concatenation would make "ab"+"c" and "a"+"bc",
    // or "a"+"" and ""+"a", identical.
    EXPECT_NE(token_binding("ab", "c", "access_token"), token_binding("a", "bc", "access_token"));
    EXPECT_NE(token_binding("a", "", "b"), token_binding("", "a", "b"));
}

}  // namespace
}  // namespace wexo::mcp_auth
