// Status texts, the signature check and the key the program is built with.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "update/reason.hpp"
#include "update/signature.hpp"
#include "update/update.hpp"

namespace {

using tarnvik::update::status_text;
using tarnvik::update::verify_signature;

// status_text gives "<code> <phrase>". Codes with no registered phrase, including out-of-range
// values such as 0 and 1000, get "<unknown status code>" after the number.
TEST(UpdateReason, RegisteredCodesHaveTheirPhrase) {
    struct Case {
        long status;
        const char* text;
    };
    const std::vector<Case> cases = {
        {404, "404 Not Found"},
        {100, "100 Continue"},
        {103, "103 Early Hints"},
        {203, "203 Non-Authoritative Information"},
        {226, "226 IM Used"},
        {308, "308 Permanent Redirect"},
        {413, "413 Content Too Large"},
        {421, "421 Misdirected Request"},
        {422, "422 Unprocessable Content"},
        {425, "425 Too Early"},
        {451, "451 Unavailable For Legal Reasons"},
        {505, "505 HTTP Version Not Supported"},
        {511, "511 Network Authentication Required"},
        // Unused or unassigned in the registry.
        {306, "306 <unknown status code>"},
        {418, "418 <unknown status code>"},
        {419, "419 <unknown status code>"},
        {509, "509 <unknown status code>"},
        {599, "599 <unknown status code>"},
        {0, "0 <unknown status code>"},
        {1000, "1000 <unknown status code>"},
    };
    for (const auto& c : cases) EXPECT_EQ(status_text(c.status), c.text);
}

// Lets unique_ptr release keys through EVP_PKEY_free.
struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// Each call makes a fresh random key, so two calls give unrelated keys. A null result on failure
// is caught by the test's ASSERT.
Key ed25519_key() { return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")); }

// Writes the public key PEM into a memory BIO and copies it into a string before BIO_free releases
// the buffer.
std::string public_pem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return pem;
}

std::string sign(EVP_PKEY* key, const std::string& data) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string sig(64, '\0');
    std::size_t len = sig.size();
    // Ed25519 signs in one shot: no digest is named here, and the whole message goes to
    // EVP_DigestSign. The 64-byte buffer is the Ed25519 signature size, and len shrinks to what
    // was written.
    EXPECT_EQ(EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key), 1);
    EXPECT_EQ(EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                             reinterpret_cast<const unsigned char*>(data.data()), data.size()),
              1);
    EVP_MD_CTX_free(ctx);
    sig.resize(len);
    return sig;
}

TEST(UpdateSignature, OnlyTheRightKeyAndBytesPass) {
    // Each case changes one input from the good case: the key, the bytes, a bit, the signature
    // length, the PEM text or the key type.
    Key key = ed25519_key(), other = ed25519_key();
    Key ec(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    ASSERT_TRUE(key && other && ec);
    // The explicit length of 32 keeps the embedded NUL, so verification must use the full byte
    // count rather than stopping at the NUL.
    const std::string data = std::string("release archive bytes\0with a nul", 32);
    const std::string sig = sign(key.get(), data);
    std::string flipped = sig;
    // Flips the top bit of the last byte, keeping the 64-byte length, so the failure must come
    // from the check itself rather than from the size rule.
    flipped[63] = static_cast<char>(flipped[63] ^ 0x80);

    struct Case {
        const char* name;
        std::string data, sig, pem;
        std::string error;  // empty: passes
    };
    const std::vector<Case> cases = {
        {"good", data, sig, public_pem(key.get()), ""},
        {"other key", data, sig, public_pem(other.get()), "the signature does not match the archive"},
        {"other bytes", data + "!", sig, public_pem(key.get()), "the signature does not match the archive"},
        {"flipped bit", data, flipped, public_pem(key.get()), "the signature does not match the archive"},
        {"too long", data, sig + "x", public_pem(key.get()), "the signature must be 64 bytes, it has 65"},
        {"not a key", data, sig, "hello", "the public key is not a PEM public key"},
        {"not Ed25519", data, sig, public_pem(ec.get()), "the public key is not an Ed25519 key"},
    };
    for (const auto& c : cases) {
        auto r = verify_signature(c.data, c.sig, c.pem);
        EXPECT_EQ(r.ok(), c.error.empty()) << c.name;
        if (!r.ok()) {
            // Error texts are compared exactly, so wording changes in verify_signature must be
            // mirrored here.
            EXPECT_EQ(r.error(), c.error) << c.name;
        }
    }
}

TEST(UpdateSettings, BuiltInValuesAreUsable) {
    // Checks the values compiled into the program rather than the test settings.
    tarnvik::UpdateSettings s = tarnvik::update_settings_from_build();
    EXPECT_EQ(s.release_host.rfind("https://", 0), 0u) << s.release_host;
    EXPECT_EQ(tarnvik::release_download_path(), "/releases/Tarnvik_1.0.0_x86_64.tar.gz");
    EXPECT_EQ(s.system_directories, (std::vector<std::filesystem::path>{"/usr", "/opt", "/bin"}));
    EXPECT_TRUE(s.running_executable.empty());
    EXPECT_EQ(s.response_timeout, std::chrono::seconds(30));
    EXPECT_EQ(s.body_timeout, std::chrono::seconds(30));
    // The embedded key parses as an Ed25519 key: a wrong signature is a
    // mismatch, not a key error.
    auto r = verify_signature("archive", std::string(64, '\0'), s.public_key_pem);
    ASSERT_FALSE(r.ok());
    // A mismatch rather than a key error shows that the embedded PEM parsed as an Ed25519 key.
    EXPECT_EQ(r.error(), "the signature does not match the archive");
}

}  // namespace
