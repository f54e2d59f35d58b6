#pragma once
// Shared helpers of the self-update tests: temporary trees, a throwaway
// certificate authority, a real HTTPS release host on 127.0.0.1, release
// archives built with libarchive and signed with tools/sign-release.sh.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lib/process.hpp"
#include "main/console.hpp"
#include "temp_env.hpp"
#include "update/update.hpp"

namespace update_test {

namespace fs = std::filesystem;

// A missing or unreadable file gives an empty string rather than a test failure.
inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Missing parent directories are created first, so callers can write to fresh nested paths such as
// releases/x.tar.gz under the host root. A failed ASSERT_TRUE here only returns from this helper,
// which is why SetUp wraps such calls in ASSERT_NO_FATAL_FAILURE.
inline void write_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << p;
}

// Splits on '\n' and drops the newline itself. For example, "a\nb\n" gives two lines, "a" and "b":
// a trailing newline adds no empty line, while a last line without a newline is kept.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every entry below `dir`, as relative paths, without following links.
inline std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing dir gives an empty list instead of throwing, and ec keeps the iterator from
    // throwing as well.
    if (!fs::exists(fs::symlink_status(dir, ec))) return names;
    // Nested entries are listed too, but links to directories are not descended into, because
    // follow_directory_symlink is not set.
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
        names.push_back(fs::relative(it->path(), dir).string());
    // Sorted so that tests can compare against a fixed list whatever order the directory yields.
    std::sort(names.begin(), names.end());
    return names;
}

using tarnvik::test::ScopedEnv;
using tarnvik::test::TempDir;

// Collects what the code under test writes to standard output.
class StdoutCapture {
public:
    // Flushing first sends output buffered before the capture to the real stdout. The code then
    // keeps a duplicate of fd 1 and points fd 1 at the file, so both stdio and raw writes land
    // there. O_CLOEXEC applies only to the temporary descriptor: the dup2 copy on fd 1 does not
    // carry it.
    explicit StdoutCapture(const fs::path& file) : file_(file) {
        fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~StdoutCapture() { restore(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Restores stdout before reading, so the file holds everything that was flushed. A later
    // destructor call then does nothing more.
    std::string finish() {
        restore();
        return read_file(file_);
    }

private:
    void restore() {
        // saved_ at -1 marks the capture as already undone, which lets both finish and the
        // destructor call this.
        if (saved_ < 0) return;
        // Flushing before switching back sends still-buffered output into the file rather than to
        // the terminal.
        fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    fs::path file_;
    int saved_ = -1;
};

// Runs a helper program (openssl, the signing script) and fails the test
// when it does not succeed.
inline void run_ok(const std::string& program, const std::vector<std::string>& args) {
    // There are two kinds of failure. A failed r means the program could not be run at all; a
    // non-success status means it ran and failed, and is reported with its err text.
    auto r = tarnvik::process::run(program, args);
    ASSERT_TRUE(r.ok()) << program << ": " << r.error();
    ASSERT_TRUE(r.value().status.success()) << program << " failed: " << r.value().err;
}

// A certificate authority and the server certificates it (or a stranger) signs.
struct Pki {
    fs::path dir;

    void make_ca(const std::string& name) {
        // Self-signed CA with an unencrypted P-256 key, stored as <name>.pem and <name>.key in
        // dir. The critical CA and keyCertSign usages let it sign the server certificate below.
        run_ok("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                           "-keyout", (dir / (name + ".key")).string(), "-out", (dir / (name + ".pem")).string(),
                           "-days", "2", "-subj", "/CN=Tarnvik test " + name, "-addext",
                           "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    }

    // A server certificate for `san` (e.g. "IP:127.0.0.1"), signed by `ca`.
    void make_server(const std::string& name, const std::string& ca, const std::string& san) {
        fs::path ext = dir / (name + ".ext");
        // openssl x509 -req reads extensions from a file, so the SAN, the non-CA constraint and
        // serverAuth are written to <name>.ext first.
        write_file(ext, "subjectAltName=" + san + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        // A key and signing request come first, and the next call signs that request with the CA
        // key. -CAcreateserial writes a serial file beside the CA on first use.
        run_ok("openssl",
               {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                (dir / (name + ".key")).string(), "-out", (dir / (name + ".csr")).string(), "-subj", "/CN=" + name});
        run_ok("openssl", {"x509", "-req", "-in", (dir / (name + ".csr")).string(), "-CA",
                           (dir / (ca + ".pem")).string(), "-CAkey", (dir / (ca + ".key")).string(), "-CAcreateserial",
                           "-days", "2", "-extfile", ext.string(), "-out", (dir / (name + ".pem")).string()});
    }

    // These only build paths in the naming make_ca and make_server use; they do not check that the
    // files exist.
    fs::path cert(const std::string& name) const { return dir / (name + ".pem"); }
    fs::path key(const std::string& name) const { return dir / (name + ".key"); }
};

// The Python release host (tests/update/release_host.py), stopped on scope exit.
class ReleaseHost {
public:
    ReleaseHost(const fs::path& root, const fs::path& cert, const fs::path& key)
        : root_(root), log_(root.parent_path() / "requests.log") {
        fs::create_directories(root);
        std::string script = std::string(TARNVIK_SOURCE_DIR) + "/tests/update/release_host.py";
        auto child = tarnvik::process::spawn(
            "python3",
            {script, "--cert", cert.string(), "--key", key.string(), "--root", root.string(), "--log", log_.string()},
            {tarnvik::process::Input::Null, tarnvik::process::Output::Pipe, tarnvik::process::Output::Inherit});
        if (!child) {
            ADD_FAILURE() << "cannot start the release host: " << child.error();
            // Construction carries on with port_ still 0, so url() then names port 0.
            return;
        }
        child_ = std::move(child.value());
        std::string line;
        pollfd pfd{child_.stdout_pipe().get(), POLLIN, 0};
        // Reads until the first newline, which should carry the port. Each poll waits up to 20
        // seconds; a timeout, a poll error or EOF ends the loop with whatever has been read so
        // far.
        while (line.find('\n') == std::string::npos && ::poll(&pfd, 1, 20000) > 0) {
            char buf[64];
            ssize_t n = ::read(pfd.fd, buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<std::size_t>(n));
        }
        // atoi stops at the newline and yields 0 when there are no digits. For example, "8443\n"
        // gives 8443, while an empty read gives 0 and is reported as a failure.
        port_ = std::atoi(line.c_str());
        if (port_ <= 0) ADD_FAILURE() << "the release host gave no port";
    }
    // SIGTERM followed by wait reaps the Python process, so no server outlives the fixture.
    ~ReleaseHost() {
        if (child_.pid() > 0) {
            ::kill(child_.pid(), SIGTERM);
            (void)child_.wait();
        }
    }
    ReleaseHost(const ReleaseHost&) = delete;
    ReleaseHost& operator=(const ReleaseHost&) = delete;

    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
    const fs::path& root() const { return root_; }
    // The files served: path relative to the root, e.g. "releases/x.tar.gz".
    void put(const std::string& path, const std::string& bytes) { write_file(root_ / path, bytes); }
    // One line per request: "<path> <Accept>".
    std::vector<std::string> requests() const { return lines_of(read_file(log_)); }

private:
    fs::path root_;
    fs::path log_;
    tarnvik::process::Child child_;
    int port_ = 0;
};

// One archive entry for make_tar_gz; type decides how data and mode are used.
struct Member {
    enum Type { File, Dir, Symlink, Hardlink };
    std::string name;
    Type type = File;
    std::string data;  // contents, or the link's target
    int mode = 0755;   // files only
};

// A gzip-compressed pax archive holding `members` in order.
inline std::string make_tar_gz(const std::vector<Member>& members) {
    archive* a = archive_write_new();
    // The filter and format are set before the archive is opened.
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    // The whole compressed archive must fit in this 1 MiB buffer; used receives the number of
    // bytes written.
    std::vector<char> buf(1 << 20);
    size_t used = 0;
    if (archive_write_open_memory(a, buf.data(), buf.size(), &used) != ARCHIVE_OK) {
        ADD_FAILURE() << archive_error_string(a);
        archive_write_free(a);
        return {};
    }
    for (const auto& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        // A fixed mtime keeps entry timestamps independent of when the test runs.
        archive_entry_set_mtime(e, 1700000000, 0);
        switch (m.type) {
            case Member::File:
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_perm(e, static_cast<mode_t>(m.mode));
                archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
                break;
            case Member::Dir:
                archive_entry_set_filetype(e, AE_IFDIR);
                archive_entry_set_perm(e, 0755);
                break;
            case Member::Symlink:
                archive_entry_set_filetype(e, AE_IFLNK);
                archive_entry_set_perm(e, 0777);
                archive_entry_set_symlink(e, m.data.c_str());
                break;
            case Member::Hardlink:
                // A hard link entry names its target through data and writes no body, since only
                // File members reach archive_write_data.
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_perm(e, 0644);
                archive_entry_set_hardlink(e, m.data.c_str());
                break;
        }
        // EXPECT rather than ASSERT, so a bad member is reported and the remaining members are
        // still written.
        EXPECT_EQ(archive_write_header(a, e), ARCHIVE_OK) << m.name << ": " << archive_error_string(a);
        if (m.type == Member::File && !m.data.empty()) {
            EXPECT_EQ(archive_write_data(a, m.data.data(), m.data.size()), static_cast<la_ssize_t>(m.data.size()));
        }
        archive_entry_free(e);
    }
    // Closing flushes the gzip stream into buf and settles used; buf is copied only after this.
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buf.data(), used);
}

// A release host with a trusted certificate, a signing key, a temporary
// directory for the work directory and a copy of "the running executable".
class UpdateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        pki_.dir = base_.path() / "pki";
        fs::create_directories(pki_.dir);
        // Each step that can fail is wrapped, because the ASSERTs inside the helpers only leave
        // the helper, not SetUp.
        ASSERT_NO_FATAL_FAILURE(pki_.make_ca("ca"));
        ASSERT_NO_FATAL_FAILURE(pki_.make_server("server", "ca", "IP:127.0.0.1"));
        // The signing key lives in the test's own tree, never in the repository.
        ASSERT_NO_FATAL_FAILURE(
            run_ok("openssl", {"genpkey", "-algorithm", "ed25519", "-out", signing_key().string()}));
        ASSERT_NO_FATAL_FAILURE(run_ok(
            "openssl", {"pkey", "-in", signing_key().string(), "-pubout", "-out", (keys_dir() / "pub.pem").string()}));
        tmp_dir_ = base_.path() / "tmp";
        fs::create_directories(tmp_dir_);
        // With TMPDIR pointed here, the update's work directory (see work_dir) falls inside the
        // test tree, where expect_untouched looks for it.
        tmpdir_ = std::make_unique<ScopedEnv>("TMPDIR", tmp_dir_.string());
        for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            proxies_.push_back(std::make_unique<ScopedEnv>(proxy, std::nullopt));
        target_ = base_.path() / "install" / "tarnvik";
        // settings() passes target_ as running_executable, and expect_untouched checks that its
        // bytes still equal kOldExecutable.
        write_file(target_, kOldExecutable);
        fs::permissions(target_, fs::perms(0755));
        // Started last because it needs the server certificate and key made above.
        host_ = std::make_unique<ReleaseHost>(base_.path() / "www", pki_.cert("server"), pki_.key("server"));
    }

    fs::path keys_dir() const {
        // Creates the directory on every call, so signing_key() can serve as an output path before
        // anything exists there.
        fs::path d = base_.path() / "keys";
        fs::create_directories(d);
        return d;
    }
    fs::path signing_key() const { return keys_dir() / "release.pem"; }
    fs::path work_dir() const { return tmp_dir_ / "tarnvik_update"; }
    fs::path staged() const { return base_.path() / "install" / "tarnvik.new"; }
    // release_download_path starts with '/'; substr(1) turns, for example, "/releases/x.tar.gz"
    // into "releases/x.tar.gz", relative to the host root for put().
    std::string archive_path() const { return tarnvik::release_download_path().substr(1); }

    tarnvik::UpdateSettings settings() const {
        tarnvik::UpdateSettings s;
        s.release_host = host_->url();
        s.public_key_pem = read_file(keys_dir() / "pub.pem");
        // The test CA is passed as an extra trust file, because the server certificate chains only
        // to it.
        s.extra_ca_file = pki_.cert("ca").string();
        s.running_executable = target_;
        s.system_directories = {"/usr", "/opt", "/bin"};
        s.report = tarnvik::print_colored;
        return s;
    }

    // Signs `bytes` with `key` through the release script; the raw signature.
    std::string sign(const std::string& bytes, const fs::path& key) {
        fs::path file = base_.path() / "signing" / "archive.tar.gz";
        write_file(file, bytes);
        run_ok("bash", {std::string(TARNVIK_SOURCE_DIR) + "/tools/sign-release.sh", file.string(), key.string()});
        return read_file(file.string() + ".sig");
    }

    // Serves `archive` at the download path with a good signature beside it.
    void publish(const std::string& archive) {
        host_->put(archive_path(), archive);
        host_->put(archive_path() + ".sig", sign(archive, signing_key()));
    }

    struct Run {
        tarnvik::Result<void> result;
        std::vector<std::string> console;
    };
    // finish runs before the return, so the console lines hold all that do_update printed and
    // stdout is back before the test asserts.
    Run run_update(const tarnvik::UpdateSettings& s) {
        StdoutCapture capture(base_.path() / "stdout");
        auto r = tarnvik::do_update(s);
        return {r, lines_of(capture.finish())};
    }
    Run run_update() { return run_update(settings()); }

    // Nothing written, nothing replaced.
    void expect_untouched() {
        // symlink_status makes even a dangling link at the work directory count as written.
        EXPECT_FALSE(fs::exists(fs::symlink_status(work_dir()))) << "work directory written";
        EXPECT_EQ(read_file(target_), kOldExecutable);
        EXPECT_FALSE(fs::exists(staged()));
    }

    static constexpr const char* kOldExecutable = "#!/bin/sh\necho old\n";
    static constexpr const char* kNewExecutable = "#!/bin/sh\necho new\n";

    TempDir base_;
    Pki pki_;
    fs::path tmp_dir_;
    fs::path target_;
    std::unique_ptr<ScopedEnv> tmpdir_;
    std::vector<std::unique_ptr<ScopedEnv>> proxies_;
    // Declared last, so it is destroyed first, stopping the host before the other members such as
    // base_.
    std::unique_ptr<ReleaseHost> host_;
};

// The console line print_colored writes.
inline std::string line(const char* code, const char* tag, const std::string& message) {
    // For example, line("1", "ok", "done") gives "\x1b[1mok\x1b[0m done": the tag is wrapped in
    // the SGR code and a reset, and the message follows after a space.
    return std::string("\x1b[") + code + "m" + tag + "\x1b[0m " + message;
}

}  // namespace update_test
