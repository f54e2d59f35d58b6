#pragma once
// Written by the build (tools/embed_assets.cpp): the page files as Brotli
// streams, the allowed-script hash and the raw window icon.
#include <cstdint>
#include <span>
#include <string_view>

#include "shell/asset_table.hpp"

namespace tarnvik::shell::embedded {

std::span<const AssetEntry> page_assets();
// "'sha256-<Base64 digest of the plain script>'"
std::string_view allowed_script_hash();
// 32 x 32 straight RGBA, rows top to bottom.
std::span<const std::uint8_t> window_icon_rgba();

}  // namespace tarnvik::shell::embedded
