#pragma once
// Unpacks the release archive (gzip-compressed tar) into the work directory.
#include <filesystem>
#include <string_view>

#include "lib/result.hpp"

namespace tarnvik::update {

// A member name may be written only below the work directory: relative and
// without a ".." component.
Result<void> check_member_name(std::string_view name);

// Whether a symbolic link may point at `target`: relative and without a ".."
// component. Links that climb, even ones that look inside on their own, can
// be chained into a way out ("b" -> ".", "a" -> "b/.."), so none is allowed.
bool link_target_allowed(std::string_view target);

// Unpacks the archive's bytes, the very ones whose signature was checked
// (never the file written from them, which could be replaced in between),
// writing every member below `dir`. Error: "Failed to extract tarball: {}".
Result<void> extract_archive(std::string_view archive, const std::filesystem::path& dir);

}  // namespace tarnvik::update
