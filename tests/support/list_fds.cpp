// Stands in for a child program and records which descriptors it was started
// with: appends one line "N:target N:target ..." to the file named by
// LIST_FDS_OUT, leaving out the descriptor it reads the list through.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
    const char* out = std::getenv("LIST_FDS_OUT");
    if (!out) {
        std::fputs("list_fds: LIST_FDS_OUT is not set\n", stderr);
        return 2;
    }
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) {
        std::perror("list_fds: /proc/self/fd");
        return 2;
    }
    std::string line;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const int fd = std::atoi(e->d_name);
        if (fd == ::dirfd(dir)) continue;
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        line += (line.empty() ? "" : " ") + std::to_string(fd) + ":" + std::string(target, n > 0 ? n : 0);
    }
    ::closedir(dir);
    line += "\n";
    // Opened only now, so the list does not hold it.
    const int fd = ::open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        std::perror("list_fds: write");
        return 2;
    }
    ::close(fd);
    return 0;
}
