/*
 * Encodes and decodes URL-safe Base64 by translating to and from the standard alphabet around
 * OpenSSL's EVP block functions, which handle only the padded standard form. Decoding checks every
 * symbol and the length first, then restores the padding before calling EVP_DecodeBlock.
 */
#include "auth/base64url.h"

#include <openssl/evp.h>

#include <algorithm>
#include <vector>

namespace wexo::auth {
namespace {

bool in_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

}  // namespace

std::string base64url_encode(std::string_view bytes) {
    // EVP_EncodeBlock writes 4 symbols per started 3-byte group plus a terminating NUL, hence the
    // extra byte; e.g. 5 bytes need 8 + 1.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int length =
        EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
    std::string text(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length));
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    // Strips the padding. With no "=", nothing is erased, and on empty text npos + 1 wraps to 0,
    // leaving it empty.
    text.erase(text.find_last_not_of('=') + 1);
    return text;
}

Result<std::string> base64url_decode(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!in_alphabet(text[i])) {
            return failure("Base64 error: Invalid symbol at offset " + std::to_string(i) + ".");
        }
    }
    // A length of 4n+1 leaves a lone 6-bit symbol, less than a byte, so no input encodes to it.
    if (text.size() % 4 == 1) return failure("Base64 error: Invalid input length.");
    std::string standard(text);
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
    // e.g. 6 symbols get 2 "=" to make 8, and a multiple of 4 gets none.
    const std::size_t padding = (4 - standard.size() % 4) % 4;
    standard.append(padding, '=');
    std::vector<unsigned char> out(standard.size() / 4 * 3 + 1);
    const int length =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(standard.data()),
                        static_cast<int>(standard.size()));
    if (length < 0) return failure("Base64 error: Invalid input.");
    // EVP_DecodeBlock counts the padding's bytes as decoded zeros.
    return std::string(reinterpret_cast<const char*>(out.data()),
                       static_cast<std::size_t>(length) - padding);
}

}  // namespace wexo::auth
