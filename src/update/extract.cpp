/*
 * Unpacks a gzip-compressed tar held in memory into a directory through the libarchive functions
 * that libraries() supplies. Each member's names are checked and then given the directory's
 * canonical path in front before its header goes to disk, and its data follows block by block. The
 * first refused name or archive error ends the run with a "Failed to extract tarball" error;
 * members already written stay on disk.
 */
#include "update/extract.hpp"

#include <memory>
#include <string>
#include <vector>

#include "lib/os_error.hpp"
#include "lib/process.hpp"
#include "update/libraries.hpp"

namespace tarnvik::update {
namespace {

namespace fs = std::filesystem;

// Members get the work directory's absolute path in front of their names, so
// libarchive's absolute-path refusal would refuse every one of them; the
// original names are checked for that before the prefix goes on.
constexpr int kWriteFlags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT;

// Free read and write handles with the library's own calls, so every early return releases them.
struct ReadDeleter {
    const ArchiveLib* lib;
    void operator()(archive* a) const { lib->read_free(a); }
};
struct WriteDeleter {
    const ArchiveLib* lib;
    void operator()(archive* a) const { lib->write_free(a); }
};

// Splits on '/', dropping empty parts: "a//b/" gives "a" and "b", "/x" gives "x".
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

Error extract_error(std::string_view what) { return make_error("Failed to extract tarball: " + std::string(what)); }

std::string error_of(const ArchiveLib& lib, archive* a) {
    const char* text = lib.error_string(a);
    return text ? text : "unknown archive error";
}

std::string shown(std::string_view name) { return "\"" + process::decode_lossy(name) + "\""; }

// Checks the member's names and moves them below `root`.
Result<void> place(const ArchiveLib& lib, archive_entry* entry, const fs::path& root) {
    const char* name = lib.entry_pathname(entry);
    if (!name) return make_error("member without a name");
    if (auto ok = check_member_name(name); !ok) return ok;
    // Symbolic link targets stay as written: "lib/x" passes, while "../x" and "/etc/x" are
    // refused.
    if (const char* target = lib.entry_symlink(entry)) {
        if (!link_target_allowed(target))
            return make_error("symbolic link " + shown(name) + " leads out of the work directory");
    }
    if (const char* target = lib.entry_hardlink(entry)) {
        if (auto ok = check_member_name(target); !ok) return make_error("hard link " + shown(name) + ": " + ok.error());
        // A hard link target is a member name, so it gets the same check and the same prefix:
        // "a/b" becomes root/"a/b".
        lib.entry_copy_hardlink(entry, (root / target).c_str());
    }
    // The rewritten name is stored in the entry for write_header to use.
    lib.entry_copy_pathname(entry, (root / name).c_str());
    return success();
}

Result<void> copy_data(const ArchiveLib& lib, archive* in, archive* out) {
    for (;;) {
        const void* buf;
        size_t size;
        la_int64_t offset;
        int r = lib.read_data_block(in, &buf, &size, &offset);
        if (r == ARCHIVE_EOF) return success();
        // Warnings from the reader are accepted; any other code fails with its message.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return make_error(error_of(lib, in));
        if (lib.write_data_block(out, buf, size, offset) < ARCHIVE_OK) return make_error(error_of(lib, out));
    }
}

}  // namespace

// Refuses empty names, a leading '/', and any ".." component; "a/../b" is refused even though it
// would stay inside.
Result<void> check_member_name(std::string_view name) {
    if (name.empty()) return make_error("member without a name");
    if (name.front() == '/') return make_error("member " + shown(name) + " has an absolute path");
    for (auto part : components(name))
        if (part == "..") return make_error("member " + shown(name) + " leads out of the work directory");
    return success();
}

bool link_target_allowed(std::string_view target) {
    if (target.empty() || target.front() == '/') return false;
    for (auto part : components(target))
        if (part == "..") return false;
    return true;
}

Result<void> extract_archive(std::string_view bytes, const fs::path& dir) {
    auto libs = libraries();
    if (!libs) return extract_error(libs.error());
    const ArchiveLib& lib = libs.value()->archive;

    // The real path, so that the secure checks see no link or ".." in the
    // prefix itself.
    std::error_code ec;
    // A missing directory fails here with the system's text.
    fs::path root = fs::canonical(dir, ec);
    if (ec) return extract_error(os_error_text(ec.value()));

    std::unique_ptr<archive, ReadDeleter> in(lib.read_new(), ReadDeleter{&lib});
    std::unique_ptr<archive, WriteDeleter> out(lib.write_disk_new(), WriteDeleter{&lib});
    if (!in || !out) return extract_error("out of memory");
    // Only gzip and tar are enabled, so any other format fails at open or at the first header.
    lib.read_support_filter_gzip(in.get());
    lib.read_support_format_tar(in.get());
    lib.write_disk_set_options(out.get(), kWriteFlags);
    if (lib.read_open_memory(in.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return extract_error(error_of(lib, in.get()));

    for (;;) {
        archive_entry* entry = nullptr;
        int r = lib.read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return extract_error(error_of(lib, in.get()));
        if (auto placed = place(lib, entry, root); !placed) return extract_error(placed.error());
        r = lib.write_header(out.get(), entry);
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return extract_error(error_of(lib, out.get()));
        // Members of size 0 skip the data copy.
        if (lib.entry_size(entry) > 0) {
            if (auto copied = copy_data(lib, in.get(), out.get()); !copied) return extract_error(copied.error());
        }
        r = lib.write_finish_entry(out.get());
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return extract_error(error_of(lib, out.get()));
    }
    // Closing the writer can still fail, and that fails the extraction.
    if (lib.write_close(out.get()) != ARCHIVE_OK) return extract_error(error_of(lib, out.get()));
    return success();
}

}  // namespace tarnvik::update
