/*
 * Checks an Ed25519 signature over data with OpenSSL functions from the loaded table. Each OpenSSL
 * object is owned by a unique_ptr whose deleter calls the matching free function through the
 * table, so every early return releases what was already made. The OpenSSL error queue is cleared
 * after each call that can leave entries, so no stale errors remain for later OpenSSL calls on the
 * thread.
 */
#include "update/signature.hpp"

#include <memory>

#include "update/libraries.hpp"

namespace tarnvik::update {
namespace {

struct BioDeleter {
    const CryptoLib* crypto;
    void operator()(BIO* b) const { crypto->bio_free(b); }
};
struct PkeyDeleter {
    const CryptoLib* crypto;
    void operator()(EVP_PKEY* k) const { crypto->pkey_free(k); }
};
struct MdCtxDeleter {
    const CryptoLib* crypto;
    void operator()(EVP_MD_CTX* c) const { crypto->md_ctx_free(c); }
};

}  // namespace

Result<void> verify_signature(std::string_view data, std::string_view signature, std::string_view public_key_pem) {
    // The length is checked before the libraries are loaded, so a wrong-sized signature fails
    // without any dlopen.
    if (signature.size() != kSignatureSize)
        return make_error("the signature must be " + std::to_string(kSignatureSize) + " bytes, it has " +
                          std::to_string(signature.size()));

    auto libs = libraries();
    if (!libs) return make_error(libs.error());
    const CryptoLib& c = libs.value()->crypto;

    std::unique_ptr<BIO, BioDeleter> bio(
        c.bio_new_mem_buf(public_key_pem.data(), static_cast<int>(public_key_pem.size())), BioDeleter{&c});
    if (!bio) return make_error("could not read the public key");
    std::unique_ptr<EVP_PKEY, PkeyDeleter> key(c.pem_read_bio_pubkey(bio.get(), nullptr, nullptr, nullptr),
                                               PkeyDeleter{&c});
    // Cleared whether or not the key parsed, because a failed PEM read leaves entries in the
    // queue.
    c.err_clear_error();
    if (!key) return make_error("the public key is not a PEM public key");
    if (c.pkey_get_id(key.get()) != EVP_PKEY_ED25519) return make_error("the public key is not an Ed25519 key");

    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(c.md_ctx_new(), MdCtxDeleter{&c});
    // The digest is null because Ed25519 is verified in one pass over the whole message by
    // EVP_DigestVerify.
    if (!ctx || c.digest_verify_init(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        c.err_clear_error();
        return make_error("could not set up the signature check");
    }
    int ok = c.digest_verify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             reinterpret_cast<const unsigned char*>(data.data()), data.size());
    c.err_clear_error();
    // 1 means a match; 0 for a mismatch and negative values for errors are both refused.
    if (ok != 1) return make_error("the signature does not match the archive");
    return success();
}

}  // namespace tarnvik::update
