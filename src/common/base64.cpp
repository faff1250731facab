/*
 * Encodes bytes three at a time into four 6-bit symbols of the chosen alphabet. Decoding takes two
 * passes: the first checks length, padding and that every symbol is in the alphabet, and the
 * second shifts the symbols into a bit buffer and emits each full byte.
 */
#include "common/base64.h"

#include <array>
#include <cstdint>

namespace wexo {
namespace {

constexpr std::string_view kStandard =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int kNotASymbol = -1;

std::string_view alphabet(Base64Form form) {
    return form.url_safe ? kUrlSafe : kStandard;
}

std::array<int, 256> values_of(std::string_view symbols) {
    std::array<int, 256> values{};
    // Bytes outside the alphabet, '=' among them, map to kNotASymbol.
    values.fill(kNotASymbol);
    for (std::size_t i = 0; i < symbols.size(); ++i)
        values[static_cast<unsigned char>(symbols[i])] = static_cast<int>(i);
    return values;
}

Unexpected<Base64Error> refused(Base64Error::Kind kind, std::size_t offset = 0) {
    return unexpected(Base64Error{kind, offset});
}

}  // namespace

std::string base64_encode(std::string_view bytes, Base64Form form) {
    const std::string_view symbols = alphabet(form);
    std::string text;
    text.reserve(4 * ((bytes.size() + 2) / 3));
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        const std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16 |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                    static_cast<unsigned char>(bytes[at + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) text += symbols[(group >> shift) & 63];
    }
    const std::size_t rest = bytes.size() - at;
    if (rest == 0) return text;
    std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    text += symbols[(group >> 18) & 63];
    text += symbols[(group >> 12) & 63];
    if (rest == 2) text += symbols[(group >> 6) & 63];
    // One trailing byte gives two symbols and "==", two trailing bytes give three symbols and "=".
    if (form.padded) text.append(3 - rest, '=');
    return text;
}

Result<std::string, Base64Error> base64_decode(std::string_view text, Base64Form form) {
    static const std::array<int, 256> kStandardValues = values_of(kStandard);
    static const std::array<int, 256> kUrlSafeValues = values_of(kUrlSafe);
    const auto& values = form.url_safe ? kUrlSafeValues : kStandardValues;

    std::size_t length = text.size();
    if (form.padded) {
        // The length is checked before stripping, and at most two '=' are stripped; any other '='
        // then fails the symbol check at its own offset.
        if (length % 4 != 0) return refused(Base64Error::Kind::Length);
        for (int padding = 0; padding < 2 && length > 0 && text[length - 1] == '='; ++padding)
            --length;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (values[static_cast<unsigned char>(text[i])] == kNotASymbol)
            return refused(Base64Error::Kind::Symbol, i);
    }
    // A last group of one symbol holds 6 bits, too few for a byte.
    if (length % 4 == 1) return refused(Base64Error::Kind::Length);

    std::string bytes;
    bytes.reserve(length / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int held = 0;
    for (std::size_t i = 0; i < length; ++i) {
        bits =
            (bits << 6) | static_cast<std::uint32_t>(values[static_cast<unsigned char>(text[i])]);
        held += 6;
        // held drops below 8 after each byte, so only the buffer's low held bits are still unread.
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    // Two symbols hold 12 bits: one byte and 4 left-over bits, which the canonical form requires
    // to be zero, reporting the last symbol.
    if (form.canonical && (bits & ((1u << held) - 1)) != 0)
        return refused(Base64Error::Kind::Trailing, length - 1);
    return bytes;
}

}  // namespace wexo
