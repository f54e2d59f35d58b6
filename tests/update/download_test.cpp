// The self-update against a real HTTPS release host on 127.0.0.1: download,
// status, redirects, TLS checks, time limits and the signature.
#include <sys/stat.h>

#include "test_support.hpp"

namespace {

using namespace update_test;
using Download = UpdateFixture;

// These are the two lines every run prints before any network result. Runs that stop at the
// download or at the signature print exactly these and nothing more.
const std::vector<std::string> kStartLines = {
    line("0;34", "[*]", "Tarnvik v1.0.0 - Checking for updates..."),
    line("0;34", "[*]", "Downloading latest version..."),
};

// Besides the new contents, a good update must leave mode 0755, no staged file and no work
// directory. symlink_status makes the last check catch a dangling link too.
TEST_F(Download, GoodReleaseReplacesTheExecutableAndRemovesTheWorkDirectory) {
    publish(make_tar_gz({{"tarnvik", Member::File, kNewExecutable}, {"README", Member::File, "notes"}}));

    Run run = run_update();
    ASSERT_TRUE(run.result.ok()) << run.result.error();
    EXPECT_EQ(run.console, (std::vector<std::string>{
                               kStartLines[0],
                               kStartLines[1],
                               line("0;34", "[*]", "Extracting update..."),
                               line("0;34", "[*]", "Installing update..."),
                               line("0;32", "[OK]", "Update completed successfully!"),
                               line("0;34", "[*]", "Please restart Tarnvik to use the new version."),
                           }));
    EXPECT_EQ(read_file(target_), kNewExecutable);
    EXPECT_EQ(fs::status(target_).permissions(), fs::perms(0755));
    EXPECT_FALSE(fs::exists(staged()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(work_dir())));
    // The archive, then its signature; both ask for any type.
    std::string path = tarnvik::release_download_path();
    // The host records each request as its path and its Accept value, so there are exactly two
    // requests and no retries.
    EXPECT_EQ(host_->requests(), (std::vector<std::string>{path + " */*", path + ".sig */*"}));
}

// A ".status" file beside the archive makes the host answer with that code. The error carries the
// code and its reason phrase, or "<unknown status code>" for 418 and 599. 304 fails too, because
// only 2xx codes are accepted.
TEST_F(Download, StatusOutside2xxStopsBeforeAnythingIsWritten) {
    struct Case {
        std::optional<int> status;  // none: nothing published, the host answers 404
        std::string message;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "Failed to download: HTTP 404 Not Found"},
        {500, "Failed to download: HTTP 500 Internal Server Error"},
        {403, "Failed to download: HTTP 403 Forbidden"},
        {304, "Failed to download: HTTP 304 Not Modified"},
        {418, "Failed to download: HTTP 418 <unknown status code>"},
        {599, "Failed to download: HTTP 599 <unknown status code>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Clearing the host root removes the previous case's status file.
        fs::remove_all(host_->root());
        if (c.status) host_->put(archive_path() + ".status", std::to_string(*c.status));
        // A good signature is there, so only the status can stop the update.
        host_->put(archive_path() + ".sig", sign("whatever", signing_key()));

        Run run = run_update();
        EXPECT_FALSE(run.result.ok());
        EXPECT_EQ(run.result.error(), c.message);
        EXPECT_EQ(run.console, kStartLines);
        expect_untouched();
    }
}

// ".redirect" files build a chain. With 3 hops: the download path leads to /hop1, /hop1 to /hop2,
// and /hop2 to /final. Ten hops still succeed; the eleventh is refused with the transfer error
// prefix.
TEST_F(Download, RedirectsAreFollowedUpToTenTimes) {
    const std::string archive = make_tar_gz({{"tarnvik", Member::File, kNewExecutable}});
    struct Case {
        const char* name;
        int hops;
        bool final_exists;
        std::string message;  // empty: success
    };
    const std::vector<Case> cases = {
        {"one hop", 1, true, ""},
        {"ten hops", 10, true, ""},
        {"to a missing file", 1, false, "Failed to download: HTTP 404 Not Found"},
        {"eleven hops", 11, true, "Failed to download update: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(host_->root());
        fs::remove_all(work_dir());
        write_file(target_, kOldExecutable);
        host_->put(archive_path() + ".sig", sign(archive, signing_key()));
        // download path -> /hop1 -> ... -> /final
        std::string from = archive_path();
        for (int i = 1; i <= c.hops; ++i) {
            // With 1 hop the download path redirects straight to /final, so no hopN name is used.
            std::string to = i == c.hops ? "final" : "hop" + std::to_string(i);
            host_->put(from + ".redirect", "/" + to);
            from = to;
        }
        if (c.final_exists) host_->put("final", archive);
        // The host's request log grows across cases, so only the entries after this index belong
        // to this run.
        std::size_t before = host_->requests().size();

        Run run = run_update();
        auto seen = host_->requests();
        std::vector<std::string> requests(seen.begin() + static_cast<long>(before), seen.end());
        if (c.message.empty()) {
            ASSERT_TRUE(run.result.ok()) << run.result.error();
            EXPECT_EQ(read_file(target_), kNewExecutable);
            // Every hop, the final file, then the signature at its own path.
            ASSERT_EQ(requests.size(), static_cast<std::size_t>(c.hops) + 2);
            EXPECT_EQ(requests[static_cast<std::size_t>(c.hops)], "/final */*");
            EXPECT_EQ(requests.back(), tarnvik::release_download_path() + ".sig */*");
        } else {
            EXPECT_FALSE(run.result.ok());
            EXPECT_EQ(run.result.error().rfind(c.message, 0), 0u) << run.result.error();
            if (c.hops > 10) {
                // The original request plus ten followed redirects; the eleventh redirect is never
                // followed.
                EXPECT_EQ(requests.size(), 11u);  // the first request and ten redirects
            }
            expect_untouched();
        }
    }
}

TEST_F(Download, RedirectToPlainHttpIsRefused) {
    publish(make_tar_gz({{"tarnvik", Member::File, kNewExecutable}}));
    std::string plain = host_->url();
    // Replacing the first five characters turns "https" into "http", so the target is the same
    // host and port without TLS.
    plain.replace(0, 5, "http");
    host_->put(archive_path() + ".redirect", plain + "/elsewhere");
    Run run = run_update();
    EXPECT_FALSE(run.result.ok());
    EXPECT_EQ(run.result.error().rfind("Failed to download update: ", 0), 0u) << run.result.error();
    expect_untouched();
}

TEST_F(Download, UntrustedOrWrongNameCertificatesAreRefused) {
    ASSERT_NO_FATAL_FAILURE(pki_.make_ca("stranger"));
    ASSERT_NO_FATAL_FAILURE(pki_.make_server("wrong-name", "ca", "DNS:wrong.example"));
    ASSERT_NO_FATAL_FAILURE(pki_.make_server("untrusted", "stranger", "IP:127.0.0.1"));
    const std::string archive = make_tar_gz({{"tarnvik", Member::File, kNewExecutable}});
    const std::string sig = sign(archive, signing_key());

    struct Case {
        const char* name;
        const char* cert;
        bool trust_test_ca;
    };
    const std::vector<Case> cases = {
        {"name does not match", "wrong-name", true},
        {"signed by an unknown authority", "untrusted", true},
        {"test authority without the extra setting", "server", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs its own host with its own root, serving the same signed archive, so only
        // the certificate differs.
        ReleaseHost other(base_.path() / ("www-" + std::string(c.cert)), pki_.cert(c.cert), pki_.key(c.cert));
        other.put(archive_path(), archive);
        other.put(archive_path() + ".sig", sig);
        auto s = settings();
        s.release_host = other.url();
        if (!c.trust_test_ca) s.extra_ca_file.clear();

        Run run = run_update(s);
        EXPECT_FALSE(run.result.ok());
        EXPECT_EQ(run.result.error().rfind("Failed to download update: ", 0), 0u) << run.result.error();
        // The handshake failed, so no request reached the host.
        EXPECT_TRUE(other.requests().empty());
        expect_untouched();
    }
}

// Long enough that the requests that are not stalled finish within it on a
// loaded machine (a TLS exchange with the test host under sanitizers), short
// against the host's two-minute stall.
constexpr std::chrono::milliseconds kStallLimit{5000};

// The stall files make the host hang either before the headers or in the middle of the body. The
// two timeouts give different prefixes, and the 5000 ms limit is shown as "limit 5 s".
TEST_F(Download, TimeLimitsForTheResponseAndForTheBody) {
    struct Case {
        const char* stall;
        std::string message;
    };
    const std::vector<Case> cases = {
        {".stall-headers", "Failed to download update: Timeout was reached (limit 5 s)"},
        {".stall-body", "Failed to read response: Timeout was reached (limit 5 s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stall);
        fs::remove_all(host_->root());
        // Clearing the root first means only one stall file exists per case.
        host_->put(archive_path() + c.stall, "");
        auto s = settings();
        s.response_timeout = kStallLimit;
        s.body_timeout = kStallLimit;
        Run run = run_update(s);
        EXPECT_FALSE(run.result.ok());
        EXPECT_EQ(run.result.error(), c.message);
        expect_untouched();
    }
}

// A host cannot make the update hold more than the limit in memory: a body
// announced larger stops at its headers, one sent in chunks when it passes
// the limit; either before the signature is asked for.
TEST_F(Download, BodiesPastTheSizeLimitAreRefusedBeforeTheSignatureCheck) {
    struct Case {
        const char* how;
        std::size_t size;
        std::optional<std::size_t> limit;  // none: the program's own
        std::string message;
    };
    const std::vector<Case> cases = {
        {".length", std::size_t{300} << 20, std::nullopt,
         "Failed to read response: the body is larger than the limit of 256 MiB"},
        {".chunked", std::size_t{2} << 20, std::size_t{1} << 20,
         "Failed to read response: the body is larger than the limit of 1 MiB"},
        {".length", std::size_t{1} << 20, std::size_t{1} << 20, "Binary not found in update archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.size));
        fs::remove_all(host_->root());
        fs::remove_all(work_dir());
        host_->put(archive_path() + c.how, std::to_string(c.size));
        // Signed as sent, so only the size can stop it (the 300 MiB one need
        // not be signed: it must stop long before any signature is read).
        const bool small = c.size <= (std::size_t{8} << 20);
        host_->put(archive_path() + ".sig", sign(small ? std::string(c.size, '\0') : "other", signing_key()));
        auto s = settings();
        if (c.limit) s.max_archive_size = *c.limit;
        const std::size_t before = host_->requests().size();

        Run run = run_update(s);
        EXPECT_FALSE(run.result.ok());
        EXPECT_EQ(run.result.error(), c.message);
        const auto seen = host_->requests();
        const bool signature_asked = std::any_of(seen.begin() + static_cast<long>(before), seen.end(),
                                                 [](auto& r) { return r.find(".sig ") != std::string::npos; });
        // The error prefix decides the case: a size refusal must come before the signature
        // request, while the at-limit body must go on to it.
        if (c.message.rfind("Failed to read response", 0) == 0) {
            EXPECT_FALSE(signature_asked);
            expect_untouched();
        } else {
            EXPECT_TRUE(signature_asked);  // a body at the limit is still taken
        }
    }
}

// Every case fails at the signature step: only the two start lines are printed and nothing is
// changed.
TEST_F(Download, BadOrMissingSignatureReplacesNothing) {
    const std::string archive = make_tar_gz({{"tarnvik", Member::File, kNewExecutable}});
    const std::string good = sign(archive, signing_key());
    fs::path other_key = keys_dir() / "other.pem";
    // ASSERT_NO_FATAL_FAILURE stops the test if openssl could not make the second Ed25519 key.
    ASSERT_NO_FATAL_FAILURE(run_ok("openssl", {"genpkey", "-algorithm", "ed25519", "-out", other_key.string()}));
    std::string flipped = good;
    // Flipping the lowest bit of byte 10 keeps the 64-byte length, so the failure comes from
    // verification, not the length check.
    flipped[10] = static_cast<char>(flipped[10] ^ 0x01);
    std::string tampered = archive;
    // XOR 0x20 on the middle byte changes the archive; it is served with the signature of the
    // original.
    tampered[tampered.size() / 2] = static_cast<char>(tampered[tampered.size() / 2] ^ 0x20);
    // 88 characters of text, so the length check refuses it before any verification is tried.
    const std::string base64 =
        "VGhpcyBpcyBub3QgYSByYXcgc2lnbmF0dXJlIGJ1dCBpdHMgYmFzZTY0IHRleHQsIGV4YWN0bHkgODggYnl0ZXM=";

    const std::string lead = "Update archive failed verification: ";
    struct Case {
        const char* name;
        std::string served_archive;
        std::optional<std::string> sig;  // none: no signature published
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing", archive, std::nullopt, lead + "could not download the signature: HTTP 404 Not Found"},
        {"another key", archive, sign(archive, other_key), lead + "the signature does not match the archive"},
        {"one bit off", archive, flipped, lead + "the signature does not match the archive"},
        {"archive changed after signing", tampered, good, lead + "the signature does not match the archive"},
        {"short", archive, good.substr(0, 63), lead + "the signature must be 64 bytes, it has 63"},
        {"text instead of bytes", archive, base64, lead + "the signature must be 64 bytes, it has 88"},
        {"empty", archive, std::string(), lead + "the signature must be 64 bytes, it has 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(host_->root());
        host_->put(archive_path(), c.served_archive);
        if (c.sig) host_->put(archive_path() + ".sig", *c.sig);
        Run run = run_update();
        EXPECT_FALSE(run.result.ok());
        EXPECT_EQ(run.result.error(), c.message);
        EXPECT_EQ(run.console, kStartLines);
        expect_untouched();
    }
}

// Only the signature request stalls. Its timeout is reported under the verification prefix, with
// the same 5 s limit.
TEST_F(Download, UnreachableSignatureFailsVerification) {
    host_->put(archive_path(), make_tar_gz({{"tarnvik", Member::File, kNewExecutable}}));
    host_->put(archive_path() + ".sig.stall-headers", "");
    auto s = settings();
    s.response_timeout = kStallLimit;
    Run run = run_update(s);
    EXPECT_FALSE(run.result.ok());
    EXPECT_EQ(run.result.error(),
              "Update archive failed verification: could not download the signature: Timeout was reached (limit 5 s)");
    expect_untouched();
}

TEST_F(Download, RefusedConnectionIsADownloadFailure) {
    auto s = settings();
    // A port nothing listens on: the request fails without a response.
    s.release_host = "https://127.0.0.1:1";
    Run run = run_update(s);
    EXPECT_FALSE(run.result.ok());
    EXPECT_EQ(run.result.error().rfind("Failed to download update: ", 0), 0u) << run.result.error();
    expect_untouched();
}

}  // namespace
