#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace tarnvik {

// Reads the whole file, following links; it must be valid UTF-8. The error is
// the description alone, for the caller's own lead-in.
Result<std::string> read_text_file(const std::filesystem::path& path);

// Reads from the descriptor until end of file; 0 or the error number.
int read_all(int fd, std::string& out);

// Writes every byte, retrying short writes and EINTR; 0 or the error number.
int write_all(int fd, std::string_view bytes);

}  // namespace tarnvik
