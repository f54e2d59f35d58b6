#pragma once
// The embedded page files: each key ("/index.html") maps to the Brotli stream
// of one file, which is decompressed anew for every request.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace tarnvik::shell {

using Bytes = std::vector<std::uint8_t>;

struct AssetEntry {
    std::string_view key;
    std::span<const std::uint8_t> compressed;
};

// Decodes one whole Brotli stream. Fails on a damaged or truncated stream, on
// bytes after its end, and on output beyond max_size.
Result<Bytes> brotli_decompress(std::span<const std::uint8_t> compressed, std::size_t max_size = 256u << 20);

class AssetTable {
public:
    AssetTable() = default;
    explicit AssetTable(std::span<const AssetEntry> entries);

    // The plain bytes of the file; nothing when the key is unknown or its
    // stream does not decompress.
    std::optional<Bytes> lookup(std::string_view key) const;

    bool contains(std::string_view key) const { return entries_.find(key) != entries_.end(); }
    std::vector<std::string> keys() const;

private:
    std::map<std::string, std::span<const std::uint8_t>, std::less<>> entries_;
};

}  // namespace tarnvik::shell
