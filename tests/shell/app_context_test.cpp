// The start-up bundle as the program carries it, checked against the page
// build it was made from.
#include "shell/app_context.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tarnvik::shell {
namespace {

namespace fs = std::filesystem;

// Copies the bytes one for one, zero bytes included, so the decoded entry page can be searched as
// text.
std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Hashes with OpenSSL's one-shot digest and Base64-encodes with EVP_EncodeBlock, which writes 4
// characters per 3 input bytes plus a NUL; a 32-byte digest gives 44 characters, so 64 is room
// enough. The resize keeps only the returned count, which leaves out the NUL.
std::string sha256_base64(const Bytes& plain) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(plain.data(), plain.size(), digest, &n, EVP_sha256(), nullptr);
    std::string out(64, '\0');
    out.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, n)));
    return out;
}

class AppContextTest : public ::testing::Test {
protected:
    // Builds the context once for the whole suite, so every test reads the same instance;
    // TearDownTestSuite frees it after the last test.
    static void SetUpTestSuite() { context_ = new AppContext(build_app_context()); }
    static void TearDownTestSuite() { delete context_; }
    static const AppContext& ctx() { return *context_; }

    // The one key under "/assets/" with this extension.
    static std::string asset_key(const std::string& ext) {
        std::string found;
        for (const std::string& k : ctx().assets.keys())
            if (k.starts_with("/assets/") && k.ends_with(ext)) {
                // Nonfatal, because the helper must still return a value; with two matches the
                // later key is returned and the failure names both.
                EXPECT_TRUE(found.empty()) << "two " << ext << " assets: " << found << ", " << k;
                found = k;
            }
        // Empty when no key matches; callers assert it is not empty before using it.
        return found;
    }

private:
    // Inline static, so no definition outside the class is needed; it stays null until
    // SetUpTestSuite runs.
    static inline AppContext* context_ = nullptr;
};

TEST_F(AppContextTest, ConfiguresTheOneWindowMain) {
    ASSERT_EQ(ctx().config.windows.size(), 1u);
    const WindowConfig* w = ctx().window("main");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "Tarnvik - Hyprland Configuration");
    EXPECT_EQ(w->content, "index.html");
    EXPECT_EQ(std::make_pair(w->width, w->height), std::make_pair(1200, 800));
    EXPECT_EQ(std::make_pair(w->min_width, w->min_height), std::make_pair(900, 600));
    EXPECT_TRUE(w->resizable);
    EXPECT_TRUE(w->decorations);
    EXPECT_FALSE(w->centered);
    EXPECT_FALSE(w->devtools);
    EXPECT_EQ(ctx().window("other"), nullptr);
    EXPECT_EQ(ctx().config.product_name, "Tarnvik");
    EXPECT_EQ(ctx().config.version, "1.0.0");
    EXPECT_FALSE(ctx().config.inject_global_bridge);
    EXPECT_TRUE(ctx().config.content_security_policy.empty());
    EXPECT_EQ(ctx().package.description, "Hyprland Configuration GUI");
    EXPECT_EQ(ctx().package.package_name, "tarnvik");
    // 88 core commands, the secret store's three and the link opening.
    EXPECT_EQ(ctx().grant.size(), 92u);
}

TEST_F(AppContextTest, HoldsExactlyTheFourPageFiles) {
    const std::string script = asset_key(".js"), style = asset_key(".css");
    ASSERT_FALSE(script.empty());
    ASSERT_FALSE(style.empty());
    // Sorted because keys() is compared as a whole vector, which holds only if the table lists its
    // keys in sorted order.
    std::vector<std::string> expected = {style, script, "/index.html", "/mascot.png"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ctx().assets.keys(), expected);
}

TEST_F(AppContextTest, EveryEntryDecompressesToTheBuiltFile) {
    // TARNVIK_PAGE_DIR is a build definition naming the folder the page files were built into.
    const fs::path dir = TARNVIK_PAGE_DIR;
    for (const std::string& key : ctx().assets.keys()) {
        // substr(1) drops the leading slash: joining an absolute path would replace dir, while
        // "index.html" joins as dir/"index.html".
        std::ifstream in(dir / key.substr(1), std::ios::binary);
        ASSERT_TRUE(in) << key;
        const Bytes on_disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto served = ctx().assets.lookup(key);
        ASSERT_TRUE(served.has_value()) << key;
        EXPECT_TRUE(*served == on_disk) << key << ": " << served->size() << " bytes, file " << on_disk.size();
    }
}

TEST_F(AppContextTest, EntryPageNamesTheEmbeddedScriptAndStylesheet) {
    auto index = ctx().assets.lookup("/index.html");
    ASSERT_TRUE(index.has_value());
    const std::string html = text_of(*index);
    EXPECT_NE(html.find("<title>desktop</title>"), std::string::npos);
    EXPECT_NE(html.find("<div id=\"app\"></div>"), std::string::npos);
    // The page must name each asset by its full key, "/assets/" prefix included, in quotes.
    EXPECT_NE(html.find("src=\"" + asset_key(".js") + "\""), std::string::npos) << html;
    EXPECT_NE(html.find("href=\"" + asset_key(".css") + "\""), std::string::npos) << html;
}

TEST_F(AppContextTest, AllowedScriptHashIsTheDigestOfThePlainScript) {
    auto script = ctx().assets.lookup(asset_key(".js"));
    ASSERT_TRUE(script.has_value());
    // The expected value is a content-security-policy hash source: the digest of the decompressed
    // script inside quotes with a sha256- prefix.
    EXPECT_EQ(ctx().allowed_script_hash, "'sha256-" + sha256_base64(*script) + "'");
}

TEST_F(AppContextTest, MascotIsA1024By1536RgbaPng) {
    auto png = ctx().assets.lookup("/mascot.png");
    ASSERT_TRUE(png.has_value());
    // 33 bytes cover the 8-byte signature, the IHDR length and type (8 bytes), its 13 data bytes
    // and its 4-byte CRC; offsets up to 25 are read below.
    ASSERT_GT(png->size(), 33u);
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png->begin()));
    // Reads a big-endian 32-bit value; the first byte is widened to uint32 before the shift by 24,
    // and offsets 16 and 20 are the IHDR width and height (8 signature + 4 length + 4 type = 16).
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{(*png)[at]} << 24) | ((*png)[at + 1] << 16) | ((*png)[at + 2] << 8) | (*png)[at + 3];
    };
    EXPECT_EQ(be32(16), 1024u);
    EXPECT_EQ(be32(20), 1536u);
    EXPECT_EQ((*png)[24], 8);  // bit depth
    EXPECT_EQ((*png)[25], 6);  // colour type: RGBA
}

TEST_F(AppContextTest, WindowIconHasTransparentCornersAndOpaqueCentre) {
    // 4096 bytes are 32 by 32 pixels at 4 bytes each.
    ASSERT_EQ(ctx().window_icon.size(), 4096u);
    // Pixels run row by row with alpha as the fourth byte; for (31, 31), (31*32+31)*4+3 = 4095,
    // the last byte.
    auto alpha = [&](int x, int y) { return ctx().window_icon[static_cast<std::size_t>((y * 32 + x) * 4 + 3)]; };
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
    for (auto [x, y] : {std::pair{15, 15}, {16, 15}, {15, 16}, {16, 16}}) EXPECT_EQ(alpha(x, y), 255) << x << "," << y;
}

}  // namespace
}  // namespace tarnvik::shell
