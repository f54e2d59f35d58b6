#include "update/signature.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace tarnvik::update {
namespace {

struct BioDeleter {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct PkeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

Result<void> verify_signature(std::string_view data, std::string_view signature, std::string_view public_key_pem) {
    if (signature.size() != kSignatureSize)
        return make_error("the signature must be " + std::to_string(kSignatureSize) + " bytes, it has " +
                          std::to_string(signature.size()));

    std::unique_ptr<BIO, BioDeleter> bio(
        BIO_new_mem_buf(public_key_pem.data(), static_cast<int>(public_key_pem.size())));
    if (!bio) return make_error("could not read the public key");
    std::unique_ptr<EVP_PKEY, PkeyDeleter> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    if (!key) return make_error("the public key is not a PEM public key");
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return make_error("the public key is not an Ed25519 key");

    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        ERR_clear_error();
        return make_error("could not set up the signature check");
    }
    int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                              reinterpret_cast<const unsigned char*>(data.data()), data.size());
    ERR_clear_error();
    if (ok != 1) return make_error("the signature does not match the archive");
    return success();
}

}  // namespace tarnvik::update
