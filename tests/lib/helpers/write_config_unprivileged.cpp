// Saves TEXT through write_config as an ordinary user: started as root (as
// tests in CI are), it first becomes uid and gid 65534, so that permission
// bits stop its writes as they stop a user's. Prints the error text.
//   write_config_unprivileged TEXT
#include <grp.h>
#include <unistd.h>

#include <cstdio>

#include "lib/config_file.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write_config_unprivileged TEXT\n", stderr);
        return 2;
    }
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        std::perror("dropping root");
        return 2;
    }
    auto r = tarnvik::write_config(argv[1]);
    if (!r) std::fputs(r.error().c_str(), stdout);
    return r ? 0 : 1;
}
