/*
 * Decodes Brotli streams and serves the embedded page files through them. An AssetTable maps each
 * key to its compressed bytes, and lookup runs brotli_decompress on the stored span at every call,
 * so no decompressed file is kept. The decoder is given all of the input at once, and its output
 * is drained through a 64 KiB buffer.
 */
#include "shell/asset_table.hpp"

#include <brotli/decode.h>

#include <memory>

namespace tarnvik::shell {

Result<Bytes> brotli_decompress(std::span<const std::uint8_t> compressed, std::size_t max_size) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    // BrotliDecoderCreateInstance returns null only when its allocation fails.
    if (!state) return make_error("out of memory");

    Bytes out;
    std::size_t avail_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        std::size_t avail_out = sizeof chunk;
        std::uint8_t* next_out = chunk;
        const BrotliDecoderResult r =
            BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        const std::size_t produced = sizeof chunk - avail_out;
        // The limit is checked before the copy, so out never grows past max_size: with the default
        // of 256 MiB, a stream one byte longer fails without the extra bytes being appended.
        if (out.size() + produced > max_size) return make_error("decompressed size over the limit");
        out.insert(out.end(), chunk, chunk + produced);
        switch (r) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // The whole input was supplied up front, so input left after a finished stream can
                // only be trailing bytes.
                if (avail_in != 0) return make_error("bytes after the end of the stream");
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
            // Asking for more input when all of it has already been given means the stream ends
            // early.
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: return make_error("truncated stream");
            default:
                return make_error(std::string("damaged stream: ") +
                                  BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
        }
    }
}

AssetTable::AssetTable(std::span<const AssetEntry> entries) {
    // When keys repeat, emplace keeps the first entry and ignores the later ones.
    for (const AssetEntry& e : entries) entries_.emplace(std::string(e.key), e.compressed);
}

std::optional<Bytes> AssetTable::lookup(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    // A decompression error is discarded here, so the caller gets the same empty result as for an
    // unknown key.
    auto plain = brotli_decompress(it->second);
    if (!plain) return std::nullopt;
    return std::move(plain).value();
}

std::vector<std::string> AssetTable::keys() const {
    std::vector<std::string> out;
    for (const auto& [key, _] : entries_) out.push_back(key);
    return out;
}

}  // namespace tarnvik::shell
