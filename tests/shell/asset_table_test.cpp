/*
 * Tests AssetTable, which maps exact path keys to Brotli-compressed bytes and decompresses them
 * again on every lookup, and brotli_decompress with its output limit. The helpers compress real
 * input with the Brotli encoder, so the table is fed genuine streams. A Fixture holds plain
 * buffers, their compressed forms and a table built over them. A lookup yields no value both for
 * an unknown key and for any stream that fails to decode.
 */
#include "shell/asset_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>

namespace tarnvik::shell {
namespace {

Bytes to_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes brotli(const Bytes& plain) {
    // BrotliEncoderMaxCompressedSize gives an upper bound, plus a little slack; on success the
    // encoder overwrites size with the real length, which the resize then trims to.
    std::size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 16;
    Bytes out(size);
    EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(), plain.data(), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

Bytes binary_sample() {
    Bytes b;
    // Fills 300000 bytes from a multiply-and-shift of the index, truncated to 8 bits, so the data
    // is long and not a single repeated byte.
    for (unsigned i = 0; i < 300000; ++i) b.push_back(static_cast<std::uint8_t>((i * 7919u) >> 3));
    b[10] = 0;  // zero bytes must survive
    return b;
}

struct Fixture {
    Bytes html = to_bytes("<!doctype html><html><body><div id=\"app\"></div></body></html>\n");
    Bytes binary = binary_sample();
    Bytes empty;
    // Members initialise in declaration order, so the compressed buffers exist before the entries
    // name them, and the entries before the table is built from them.
    Bytes html_br = brotli(html), binary_br = brotli(binary), empty_br = brotli(empty);
    AssetEntry entries[3] = {{"/index.html", html_br}, {"/mascot.png", binary_br}, {"/empty.txt", empty_br}};
    AssetTable table{entries};
};

TEST(AssetTable, EachKeyYieldsItsPlainBytes) {
    Fixture f;
    const std::pair<const char*, const Bytes*> cases[] = {
        {"/index.html", &f.html}, {"/mascot.png", &f.binary}, {"/empty.txt", &f.empty}};
    for (const auto& [key, plain] : cases) {
        auto got = f.table.lookup(key);
        ASSERT_TRUE(got.has_value()) << key;
        EXPECT_EQ(*got, *plain) << key;
    }
}

TEST(AssetTable, KeysAreMatchedExactly) {
    Fixture f;
    for (const char* key : {"index.html", "/index.html/", "/INDEX.HTML", "/", "", "/index.htm", "/nope.js"})
        EXPECT_FALSE(f.table.lookup(key).has_value()) << key;
}

TEST(AssetTable, DamagedStreamCountsAsMissing) {
    Fixture f;
    // Dropping the last 10 bytes leaves a stream that never finishes, and that must count as
    // missing rather than yield partial output.
    Bytes truncated(f.binary_br.begin(), f.binary_br.end() - 10);
    Bytes trailing = f.html_br;
    // A complete stream followed by one stray byte is refused too, so input left over after the
    // end counts as damage.
    trailing.push_back(0x42);
    Bytes garbage = to_bytes("this is not a brotli stream at all, not even close");
    Bytes flipped = f.binary_br;
    // XORs every 97th byte from index 5 on, spreading corruption through the whole stream.
    for (std::size_t i = 5; i < flipped.size(); i += 97) flipped[i] ^= 0x5a;
    AssetEntry damaged[] = {
        {"/truncated", truncated}, {"/trailing", trailing}, {"/garbage", garbage}, {"/flipped", flipped}};
    AssetTable table{damaged};
    for (const char* key : {"/truncated", "/trailing", "/garbage", "/flipped"})
        EXPECT_FALSE(table.lookup(key).has_value()) << key;
}

TEST(AssetTable, EveryLookupDecompressesAgain) {
    // The table keeps no plain copy: once the stored stream is damaged, the
    // next lookup fails, though the first one succeeded.
    Bytes plain = to_bytes("body { color: red; }");
    Bytes stored = brotli(plain);
    AssetEntry entries[] = {{"/app.css", stored}};
    AssetTable table{entries};
    ASSERT_EQ(table.lookup("/app.css"), plain);
    // The table sees this change, so its entry must refer to this same buffer; flipping a middle
    // byte and the last byte damages the stream.
    stored[stored.size() / 2] ^= 0xff;
    stored.back() ^= 0xff;
    EXPECT_NE(table.lookup("/app.css"), std::optional<Bytes>(plain));
}

TEST(BrotliDecompress, RefusesOutputOverTheLimit) {
    Bytes big(100000, 'a');
    // 100000 bytes of 'a' decode to exactly 100000 bytes: a limit of 99999 fails with text
    // containing "limit" and a limit of 100000 succeeds, so the limit is inclusive.
    auto r = brotli_decompress(brotli(big), 99999);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("limit"), std::string::npos);
    EXPECT_TRUE(brotli_decompress(brotli(big), 100000).ok());
}

}  // namespace
}  // namespace tarnvik::shell
