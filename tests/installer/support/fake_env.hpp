#pragma once
// A sandbox for the install commands: a temporary HOME, a PATH holding only
// fake programs (and the few real tools the scripts need), and a log of every
// fake call. Standard input is swapped for an empty pipe so a test can tell an
// inherited standard input from the null device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_env.hpp"

namespace tarnvik::testing {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline fs::path fixture(const std::string& name) { return fs::path(TARNVIK_FIXTURES) / "installer" / name; }

using test::TempDir;

// One call of a fake program, as fake-tool logged it.
struct Call {
    std::string tool;
    std::string cwd;
    std::string stdin_target;  // what its standard input was: "/dev/null", "pipe:[…]", …
    std::vector<std::string> args;
};

// Records end with 0x1e and a line feed, fields with 0x1f, so arguments may
// hold blanks, quotes and line feeds.
inline std::vector<Call> parse_calls(const std::string& log) {
    std::vector<Call> calls;
    std::size_t pos = 0;
    for (;;) {
        std::size_t end = log.find("\x1e\n", pos);
        if (end == std::string::npos) break;
        std::vector<std::string> fields;
        std::size_t f = pos;
        while (f < end) {
            std::size_t sep = log.find('\x1f', f);
            if (sep == std::string::npos || sep > end) break;
            fields.push_back(log.substr(f, sep - f));
            f = sep + 1;
        }
        if (fields.size() >= 3) {
            calls.push_back({fields[0], fields[1], fields[2], {fields.begin() + 3, fields.end()}});
        }
        pos = end + 2;
    }
    return calls;
}

inline std::vector<Call> calls_of(const std::vector<Call>& calls, const std::string& tool) {
    std::vector<Call> out;
    for (const auto& c : calls)
        if (c.tool == tool) out.push_back(c);
    return out;
}

class InstallerEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        bin_ = tmp_.path() / "bin";
        home_ = tmp_.path() / "home";
        log_ = tmp_.path() / "calls.log";
        fs::create_directories(bin_);
        fs::create_directories(home_);
        fake_tool_ = tmp_.path() / "fake-tool";
        fs::copy_file(fixture("fake-tool"), fake_tool_);
        fs::permissions(fake_tool_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

        const char* path = std::getenv("PATH");
        original_path_ = path ? path : "/usr/bin:/bin";
        for (const char* tool : {"bash", "chmod", "head", "grep", "cut", "rm", "mkdir", "readlink", "seq", "cat"})
            add_real(tool);

        env_.set("PATH", bin_.string());
        env_.set("HOME", home_.string());
        env_.set("FAKE_LOG", log_.string());
        for (const char* key : {"FAKE_PKEXEC_REFUSE_AT", "FAKE_STDOUT_FILE", "FAKE_STDERR_FILE", "FAKE_EXIT",
                                "FAKE_SIGNAL", "FAKE_CMAKE_VERSION", "FAKE_BUILD_LINES", "FAKE_BUILD_FILL"})
            env_.unset(key);

        saved_stdin_ = ::dup(0);  // -1 when the test runs without standard input
        int p[2];
        ASSERT_EQ(::pipe(p), 0);
        if (p[0] != 0) {
            ::dup2(p[0], 0);
            ::close(p[0]);
        }
        ::close(p[1]);  // an empty standard input: reads see end of file at once
    }

    void TearDown() override {
        if (saved_stdin_ >= 0) {
            ::dup2(saved_stdin_, 0);
            ::close(saved_stdin_);
        } else {
            ::close(0);
        }
    }

    void add_fake(const std::string& name) { fs::create_symlink(fake_tool_, bin_ / name); }
    void remove_tool(const std::string& name) { fs::remove(bin_ / name); }

    void add_real(const std::string& name) {
        std::stringstream dirs(original_path_);
        std::string dir;
        while (std::getline(dirs, dir, ':')) {
            fs::path candidate = fs::path(dir) / name;
            if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) {
                fs::create_symlink(candidate, bin_ / name);
                return;
            }
        }
        FAIL() << "the tests need " << name << " on PATH";
    }

    // Bytes a fake package manager writes to its standard output or error.
    void fake_output(const std::string& var, const std::string& bytes) {
        fs::path p = tmp_.path() / (var + ".bytes");
        write_file(p, bytes);
        env_.set(var, p.string());
    }

    std::vector<Call> calls() const { return parse_calls(read_file(log_)); }

    // What the test process's standard input is, as a child would see it inherited.
    static std::string own_stdin() {
        std::error_code ec;
        return fs::read_symlink("/proc/self/fd/0", ec).string();
    }

    TempDir tmp_;
    test::ScopedEnvVars env_;
    fs::path bin_, home_, log_, fake_tool_;
    std::string original_path_;
    int saved_stdin_ = -1;
};

}  // namespace tarnvik::testing
