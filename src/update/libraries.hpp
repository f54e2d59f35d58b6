#pragma once
// The updater's libraries (libcurl, OpenSSL, libarchive) are opened when an
// update needs them, not with the program: the window never uses them, and
// linking them made every start load and relocate some fifteen libraries
// more (LDAP, SASL, SSH2, GnuTLS through libcurl). The executable stays one
// file; the libraries are the system's own.
#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "lib/result.hpp"

namespace tarnvik::update {

struct CurlLib {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

struct CryptoLib {
    decltype(&::BIO_new_mem_buf) bio_new_mem_buf;
    decltype(&::BIO_free) bio_free;
    decltype(&::PEM_read_bio_PUBKEY) pem_read_bio_pubkey;
    decltype(&::ERR_clear_error) err_clear_error;
    decltype(&::EVP_PKEY_get_id) pkey_get_id;
    decltype(&::EVP_PKEY_free) pkey_free;
    decltype(&::EVP_MD_CTX_new) md_ctx_new;
    decltype(&::EVP_MD_CTX_free) md_ctx_free;
    decltype(&::EVP_DigestVerifyInit) digest_verify_init;
    decltype(&::EVP_DigestVerify) digest_verify;
    decltype(&::X509_STORE_load_file) x509_store_load_file;
};

struct SslLib {
    decltype(&::SSL_CTX_get_cert_store) ctx_get_cert_store;
};

struct ArchiveLib {
    decltype(&::archive_read_new) read_new;
    decltype(&::archive_read_free) read_free;
    decltype(&::archive_read_support_filter_gzip) read_support_filter_gzip;
    decltype(&::archive_read_support_format_tar) read_support_format_tar;
    decltype(&::archive_read_open_memory) read_open_memory;
    decltype(&::archive_read_next_header) read_next_header;
    decltype(&::archive_read_data_block) read_data_block;
    decltype(&::archive_write_disk_new) write_disk_new;
    decltype(&::archive_write_disk_set_options) write_disk_set_options;
    decltype(&::archive_write_header) write_header;
    decltype(&::archive_write_data_block) write_data_block;
    decltype(&::archive_write_finish_entry) write_finish_entry;
    decltype(&::archive_write_close) write_close;
    decltype(&::archive_write_free) write_free;
    decltype(&::archive_error_string) error_string;
    decltype(&::archive_entry_pathname) entry_pathname;
    decltype(&::archive_entry_symlink) entry_symlink;
    decltype(&::archive_entry_hardlink) entry_hardlink;
    decltype(&::archive_entry_copy_pathname) entry_copy_pathname;
    decltype(&::archive_entry_copy_hardlink) entry_copy_hardlink;
    decltype(&::archive_entry_size) entry_size;
};

struct Libraries {
    CurlLib curl;
    CryptoLib crypto;
    SslLib ssl;
    ArchiveLib archive;
};

// Opened on the first call and kept for the life of the process. The error
// names the library or function that is missing.
Result<const Libraries*> libraries();

}  // namespace tarnvik::update
