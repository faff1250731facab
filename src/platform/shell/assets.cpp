/*
 * Looks paths up in the compiled asset table, decompresses the matching Brotli stream and names
 * its content type by extension. find_asset tries up to four candidate paths in turn and takes the
 * first whose entry exists and decompresses. decompress feeds the stored stream to a decoder
 * through two fixed staging buffers and accepts it only when the stream ends at the last stored
 * byte.
 */
#include "platform/shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>

namespace wexo::shell {
namespace {

constexpr std::size_t kStagingSize = 4096;

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Decompresses one stored stream; nothing when it is damaged or does not end exactly where
// the stored bytes end.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stored) {
    // The deleter frees the decoder on every return path.
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;

    std::vector<std::uint8_t> plain;
    plain.reserve(stored.size());
    std::array<std::uint8_t, kStagingSize> input{};
    std::array<std::uint8_t, kStagingSize> output{};
    std::size_t consumed = 0;
    std::size_t available_in = 0;
    const std::uint8_t* next_in = input.data();
    for (;;) {
        // A new chunk of at most 4096 bytes is copied in only after the decoder has used up the
        // last one: a 10000-byte stream goes in as 4096, 4096 and 1808.
        if (available_in == 0 && consumed < stored.size()) {
            available_in = std::min(kStagingSize, stored.size() - consumed);
            std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(consumed), available_in,
                        input.begin());
            consumed += available_in;
            next_in = input.data();
        }
        std::size_t available_out = output.size();
        std::uint8_t* next_out = output.data();
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // Whatever the decoder wrote this round, the output size minus the room left, is appended
        // before the result is examined.
        plain.insert(plain.end(), output.begin(), output.begin() + (output.size() - available_out));
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Success with input left over, whether still in the buffer or not yet copied,
                // means trailing bytes, and the asset fails.
                if (available_in != 0 || consumed != stored.size()) return std::nullopt;
                return plain;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                // Asking for more input after every stored byte was given means the stream was cut
                // short.
                if (consumed == stored.size()) return std::nullopt;
                break;
            // The output buffer was full; the loop runs again from the same input position with an
            // emptied output buffer.
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                break;
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
    }
}

const EmbeddedAsset* entry_for(const AssetTable& table, std::string_view path) {
    auto found = std::ranges::find(table.assets, path, &EmbeddedAsset::path);
    return found == table.assets.end() ? nullptr : &*found;
}

std::string lower_extension(std::string_view path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // No dot, or a last dot that comes before the last slash as in "/v1.2/readme", gives no
    // extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    std::string extension(path.substr(dot + 1));
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTypes{{
        {"html", "text/html"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"css", "text/css"},
        {"png", "image/png"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"json", "application/json"},
        {"txt", "text/plain"},
        {"woff2", "font/woff2"},
        {"wasm", "application/wasm"},
    }};
    const std::string extension = lower_extension(path);
    for (const auto& [known, type] : kTypes) {
        if (extension == known) return type;
    }
    return "application/octet-stream";
}

std::optional<ServedAsset> find_asset(const AssetTable& table, std::string_view path) {
    std::string requested(path);
    // A path without a leading slash gets one, so "app.js" is looked up as "/app.js", the form the
    // table's paths have.
    if (!requested.starts_with('/')) requested.insert(0, 1, '/');
    const std::array<std::string, 4> candidates{requested, requested + ".html",
                                                requested + "/index.html", "/index.html"};
    for (const std::string& candidate : candidates) {
        const EmbeddedAsset* entry = entry_for(table, candidate);
        if (entry == nullptr) continue;
        auto plain = decompress(entry->stored);
        if (!plain) continue;
        return ServedAsset{entry->path, std::move(*plain), content_type_for(entry->path)};
    }
    return std::nullopt;
}

std::optional<ServedAsset> find_asset(std::string_view path) {
    return find_asset(embedded_assets(), path);
}

}  // namespace wexo::shell
