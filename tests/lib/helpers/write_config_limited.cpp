// Saves a text of N bytes ('n') through write_config under a file-size limit,
// so tests can make the rewrite fail part-way. Prints the error text.
//   write_config_limited LIMIT_BYTES N
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/config_file.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: write_config_limited LIMIT_BYTES N\n", stderr);
        return 2;
    }
    // Past the limit write() then fails with EFBIG instead of killing us.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = std::strtoull(argv[1], nullptr, 10);
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) {
        std::perror("setrlimit");
        return 2;
    }
    const std::string content(std::strtoull(argv[2], nullptr, 10), 'n');
    auto r = tarnvik::write_config(content);
    if (!r) std::fputs(r.error().c_str(), stdout);
    return r ? 0 : 1;
}
