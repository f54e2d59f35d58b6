/*
 * Opens libcurl, libcrypto, libssl and libarchive with dlopen on first use and fills the Libraries
 * table with their function pointers. Opener threads one shared error string through every open
 * and lookup. Once any step fails, every later open and lookup does nothing, so the string names
 * the first failure. libraries() runs load under call_once and keeps the table and the error in
 * statics, so each later call returns the same pointer or the same error without retrying.
 */
#include "update/libraries.hpp"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace tarnvik::update {
namespace {

// The ABI versions the headers above belong to.
constexpr const char* kCurl = "libcurl.so.4";
// The sonames pin major ABI versions, so a library with a different major version is not picked
// up.
constexpr const char* kCrypto = "libcrypto.so.3";
constexpr const char* kSsl = "libssl.so.3";
constexpr const char* kArchive = "libarchive.so.13";

// dlerror can return null when no error is pending.
std::string dl_error() {
    const char* e = ::dlerror();
    return e ? e : "unknown error";
}

class Opener {
public:
    explicit Opener(std::string& error) : error_(error) {}

    bool open(const char* soname) {
        // After an earlier failure nothing more is opened, so the first error stays in place.
        if (!error_.empty()) return false;
        // Never closed: the functions stay in use until the process ends.
        handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) error_ = "cannot load " + std::string(soname) + ": " + dl_error();
        // The name is kept for the messages of later lookups in this library.
        name_ = soname;
        return handle_ != nullptr;
    }

    template <class Fn>
    void get(Fn& fn, const char* symbol) {
        if (!error_.empty()) return;
        void* p = ::dlsym(handle_, symbol);
        if (!p) {
            error_ = "cannot find " + std::string(symbol) + " in " + name_ + ": " + dl_error();
            return;
        }
        // Fn is the member's decltype pointer type, so each call is typed by the library's own
        // header declaration.
        fn = reinterpret_cast<Fn>(p);
    }

private:
    std::string& error_;
    void* handle_ = nullptr;
    std::string name_;
};

void load(Libraries& l, std::string& error) {
    Opener o(error);
    if (o.open(kCurl)) {
        o.get(l.curl.global_init, "curl_global_init");
        o.get(l.curl.easy_init, "curl_easy_init");
        o.get(l.curl.easy_cleanup, "curl_easy_cleanup");
        o.get(l.curl.easy_setopt, "curl_easy_setopt");
        o.get(l.curl.easy_getinfo, "curl_easy_getinfo");
        o.get(l.curl.easy_perform, "curl_easy_perform");
        o.get(l.curl.easy_strerror, "curl_easy_strerror");
        o.get(l.curl.slist_append, "curl_slist_append");
        o.get(l.curl.slist_free_all, "curl_slist_free_all");
    }
    if (o.open(kCrypto)) {
        o.get(l.crypto.bio_new_mem_buf, "BIO_new_mem_buf");
        o.get(l.crypto.bio_free, "BIO_free");
        o.get(l.crypto.pem_read_bio_pubkey, "PEM_read_bio_PUBKEY");
        o.get(l.crypto.err_clear_error, "ERR_clear_error");
        o.get(l.crypto.pkey_get_id, "EVP_PKEY_get_id");
        o.get(l.crypto.pkey_free, "EVP_PKEY_free");
        o.get(l.crypto.md_ctx_new, "EVP_MD_CTX_new");
        o.get(l.crypto.md_ctx_free, "EVP_MD_CTX_free");
        o.get(l.crypto.digest_verify_init, "EVP_DigestVerifyInit");
        o.get(l.crypto.digest_verify, "EVP_DigestVerify");
        o.get(l.crypto.x509_store_load_file, "X509_STORE_load_file");
    }
    if (o.open(kSsl)) o.get(l.ssl.ctx_get_cert_store, "SSL_CTX_get_cert_store");
    if (o.open(kArchive)) {
        o.get(l.archive.read_new, "archive_read_new");
        o.get(l.archive.read_free, "archive_read_free");
        o.get(l.archive.read_support_filter_gzip, "archive_read_support_filter_gzip");
        o.get(l.archive.read_support_format_tar, "archive_read_support_format_tar");
        o.get(l.archive.read_open_memory, "archive_read_open_memory");
        o.get(l.archive.read_next_header, "archive_read_next_header");
        o.get(l.archive.read_data_block, "archive_read_data_block");
        o.get(l.archive.write_disk_new, "archive_write_disk_new");
        o.get(l.archive.write_disk_set_options, "archive_write_disk_set_options");
        o.get(l.archive.write_header, "archive_write_header");
        o.get(l.archive.write_data_block, "archive_write_data_block");
        o.get(l.archive.write_finish_entry, "archive_write_finish_entry");
        o.get(l.archive.write_close, "archive_write_close");
        o.get(l.archive.write_free, "archive_write_free");
        o.get(l.archive.error_string, "archive_error_string");
        o.get(l.archive.entry_pathname, "archive_entry_pathname");
        o.get(l.archive.entry_symlink, "archive_entry_symlink");
        o.get(l.archive.entry_hardlink, "archive_entry_hardlink");
        o.get(l.archive.entry_copy_pathname, "archive_entry_copy_pathname");
        o.get(l.archive.entry_copy_hardlink, "archive_entry_copy_hardlink");
        o.get(l.archive.entry_size, "archive_entry_size");
    }
}

}  // namespace

// Concurrent first calls wait for a single load. A failed load is never retried, so every call
// returns the same error.
Result<const Libraries*> libraries() {
    static Libraries libs;
    static std::string error;
    static std::once_flag once;
    std::call_once(once, [] { load(libs, error); });
    if (!error.empty()) return make_error(error);
    return &libs;
}

}  // namespace tarnvik::update
