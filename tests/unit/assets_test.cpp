/*
 * Exercises the embedded web assets: find_asset maps a request path to a stored entry,
 * decompresses its Brotli stream, and falls back to the main page when neither the path nor its
 * other candidates can be decoded. The tests check the shipped table (entry pages, script hashes,
 * plain sizes, window icon), a hand-built table with broken streams, and the extension-to-MIME
 * mapping for served files.
 */
#include "platform/shell/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace wexo::shell {
namespace {

// Copies the decompressed bytes into a string so page markup can be searched.
std::string text_of(const ServedAsset& asset) {
    return std::string(asset.bytes.begin(), asset.bytes.end());
}

// Compresses text for hand-built tables; the buffer is sized to Brotli's worst case and then
// shrunk to the size the encoder reports. EXPECT is used because ASSERT cannot appear in a
// function returning a value.
std::vector<std::uint8_t> brotli(std::string_view plain) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()));
    std::size_t size = out.size();
    const bool ok = BrotliEncoderCompress(
        BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, plain.size(),
        reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data());
    EXPECT_TRUE(ok);
    out.resize(size);
    return out;
}

struct LookupCase {
    std::string_view request;
    std::string_view served;
};

class EmbeddedLookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(EmbeddedLookupTest, ServesThePathOrItsFallback) {
    const auto asset = find_asset(GetParam().request);
    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(asset->path, GetParam().served);
    EXPECT_FALSE(asset->bytes.empty());
}

// The leading slash is optional, an extensionless name is tried with .html, and the root, an empty
// path, a missing hashed script and an app route are all answered with /index.html.
INSTANTIATE_TEST_SUITE_P(
    Requests, EmbeddedLookupTest,
    testing::Values(LookupCase{"/index.html", "/index.html"},
                    LookupCase{"/recording-popup.html", "/recording-popup.html"},
                    LookupCase{"/recording-popup", "/recording-popup.html"},
                    LookupCase{"recording-popup.html", "/recording-popup.html"},
                    LookupCase{"/logo-wexo.png", "/logo-wexo.png"}, LookupCase{"/", "/index.html"},
                    LookupCase{"", "/index.html"},
                    LookupCase{"/assets/missing-0000.js", "/index.html"},
                    LookupCase{"/notes/42", "/index.html"}));

TEST(EmbeddedAssets, EntryPagesCarryTheirTitlesAndOnlyTheMainPageAnIcon) {
    const std::string main_page = text_of(*find_asset("/index.html"));
    const std::string popup = text_of(*find_asset("/recording-popup"));
    EXPECT_NE(main_page.find("<title>Wexo.ai - AI-Powered Workspace</title>"), std::string::npos);
    EXPECT_NE(main_page.find(R"(<link rel="icon" type="image/png" href="/logo-wexo.png")"),
              std::string::npos);
    EXPECT_NE(main_page.find(R"(<script type="module" crossorigin src="/assets/main-)"),
              std::string::npos);
    EXPECT_NE(popup.find(R"(<script type="module" crossorigin src="/assets/recording-popup-)"),
              std::string::npos);
    EXPECT_NE(popup.find(R"(<link rel="stylesheet" crossorigin href="/assets/App-)"),
              std::string::npos);
    EXPECT_NE(main_page.find(R"(<div id="root"></div>)"), std::string::npos);
    EXPECT_NE(popup.find("<title>Wexo.ai Recording Studio</title>"), std::string::npos);
    // Only the main page declares an icon; the popup must not.
    EXPECT_EQ(popup.find(R"(rel="icon")"), std::string::npos);
    EXPECT_NE(popup.find(R"(<div id="recording-popup-root"></div>)"), std::string::npos);
}

// script_hashes must list, for each .js entry in the order of lower-cased file names, "sha256-"
// plus the base64 SHA-256 of the served bytes; the test rebuilds both the order and the texts.
TEST(EmbeddedAssets, EveryScriptHashMatchesItsServedScriptInFileNameOrder) {
    const AssetTable& table = embedded_assets();
    std::vector<std::pair<std::string, std::string_view>> scripts;
    for (const EmbeddedAsset& asset : table.assets) {
        if (!asset.path.ends_with(".js")) continue;
        std::string name(asset.path.substr(asset.path.rfind('/') + 1));
        std::ranges::transform(name, name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        scripts.emplace_back(name, asset.path);
    }
    // Pairs sort by lower-cased name first, so names differing only in case are ordered by path.
    std::ranges::sort(scripts);
    ASSERT_FALSE(scripts.empty());
    ASSERT_EQ(table.script_hashes.size(), scripts.size());
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const auto served = find_asset(scripts[i].second);
        ASSERT_TRUE(served.has_value());
        EXPECT_EQ(served->path, scripts[i].second);
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(served->bytes.data(), served->bytes.size(), digest);
        // Base64 of the 32-byte digest is 44 characters plus the NUL EVP_EncodeBlock appends,
        // which fits in 64; zeroing keeps the buffer terminated either way.
        unsigned char encoded[64] = {};
        EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
        EXPECT_EQ(table.script_hashes[i], "sha256-" + std::string(reinterpret_cast<char*>(encoded)))
            << scripts[i].second;
    }
}

TEST(EmbeddedAssets, EveryEntryDecompressesToItsPlainSize) {
    for (const EmbeddedAsset& asset : embedded_assets().assets) {
        const auto served = find_asset(asset.path);
        ASSERT_TRUE(served.has_value()) << asset.path;
        EXPECT_EQ(served->path, asset.path);
        // plain_size is the length after decompression, so a mismatch shows a stale or damaged
        // entry.
        EXPECT_EQ(served->bytes.size(), asset.plain_size) << asset.path;
    }
}

TEST(EmbeddedAssets, WindowIconIsThirtyTwoPixelsRgba) {
    const WindowIcon& icon = embedded_assets().icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // 32 by 32 pixels at four bytes each is 4096 bytes.
    EXPECT_EQ(icon.rgba.size(), 4096u);
}

// A table of its own, to show that a damaged stream counts as absent and the next candidate
// answers.
class DamagedTableTest : public testing::Test {
  protected:
    // Declared sizes are plain lengths: "<p>index</p>" is 12 bytes, "<p>docs</p>" 11, the cut text
    // 5000 plus 4, and "<p>trailing</p>" 15.
    const std::vector<std::uint8_t> index_ = brotli("<p>index</p>");
    const std::vector<std::uint8_t> nested_ = brotli("<p>docs</p>");
    // Dropping the last two bytes leaves a stream that ends early.
    const std::vector<std::uint8_t> truncated_ = [this] {
        auto bytes = brotli(std::string(5000, 'x') + "tail");
        bytes.resize(bytes.size() - 2);
        return bytes;
    }();
    // A stream followed by one extra byte must also count as damaged.
    const std::vector<std::uint8_t> trailing_ = [this] {
        auto bytes = brotli("<p>trailing</p>");
        bytes.push_back(0);
        return bytes;
    }();
    const std::vector<std::uint8_t> garbage_{0xff, 0xff, 0xff, 0xff, 0x00, 0x12};
    // These members must stay declared after the byte vectors they name, since members are
    // initialized in declaration order.
    const std::vector<EmbeddedAsset> assets_{
        {"/index.html", 12, index_},       {"/docs.html", 11, garbage_},
        {"/docs/index.html", 11, nested_}, {"/cut.js", 5004, truncated_},
        {"/extra.css", 15, trailing_},
    };
    // No script hashes and an empty zero-sized icon; only lookup is under test here.
    const AssetTable table_{assets_, {}, {0, 0, {}}};
};

TEST_F(DamagedTableTest, DamagedCandidateIsSkipped) {
    // /docs.html holds garbage, so the lookup moves on to /docs/index.html.
    const auto asset = find_asset(table_, "/docs");
    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(asset->path, "/docs/index.html");
    EXPECT_EQ(text_of(*asset), "<p>docs</p>");
}

TEST_F(DamagedTableTest, DamagedEntriesFallBackToTheMainPage) {
    for (std::string_view path : {"/docs.html", "/cut.js", "/extra.css"}) {
        const auto asset = find_asset(table_, path);
        ASSERT_TRUE(asset.has_value()) << path;
        EXPECT_EQ(asset->path, "/index.html") << path;
        EXPECT_EQ(text_of(*asset), "<p>index</p>");
        EXPECT_EQ(asset->mime_type, "text/html");
    }
}

TEST_F(DamagedTableTest, NothingWhenEvenTheMainPageIsDamaged) {
    const std::vector<EmbeddedAsset> broken{{"/index.html", 12, garbage_}};
    // With the fallback itself undecodable nothing is left to answer with, so the result is empty.
    EXPECT_FALSE(find_asset(AssetTable{broken, {}, {0, 0, {}}}, "/index.html").has_value());
}

TEST(ContentType, ChosenByExtension) {
    // Extensions match regardless of case, a dot in a folder name is not an extension, and
    // anything unknown or extensionless is octet-stream.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/index.html", "text/html"},
        {"/assets/main-AB12.js", "text/javascript"},
        {"/assets/App-x.CSS", "text/css"},
        {"/logo-wexo.png", "image/png"},
        {"/vite.svg", "image/svg+xml"},
        {"/assets.v2/blob", "application/octet-stream"},
        {"/README", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace wexo::shell
