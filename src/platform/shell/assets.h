#pragma once

// The embedded pages and their content-security hashes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace wexo::shell {

// One file of the pages' build: its path ("/assets/...") and its bytes as one Brotli stream.
struct EmbeddedAsset {
    std::string_view path;
    std::size_t plain_size;
    std::span<const std::uint8_t> stored;
};

// RGBA pixels, four bytes a pixel, row after row.
struct WindowIcon {
    unsigned width;
    unsigned height;
    std::span<const std::uint8_t> rgba;
};

struct AssetTable {
    std::span<const EmbeddedAsset> assets;
    // "sha256-" and the padded Base64 digest of each script, by file name with case ignored.
    std::span<const std::string_view> script_hashes;
    WindowIcon icon;
};

// The table generated from the pages' build and compiled into the program.
const AssetTable& embedded_assets();

struct ServedAsset {
    std::string_view path;  // the table entry that answered
    std::vector<std::uint8_t> bytes;
    std::string_view mime_type;
};

// Looks the path up, then the path with ".html", with "/index.html", and finally
// "/index.html"; an entry whose stream does not decompress counts as absent.
std::optional<ServedAsset> find_asset(const AssetTable& table, std::string_view path);
std::optional<ServedAsset> find_asset(std::string_view path);

// The content type for a path, by its extension.
std::string_view content_type_for(std::string_view path);

}  // namespace wexo::shell
