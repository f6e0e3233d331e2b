// Preloaded (LD_PRELOAD) by the signal tests: fsync of a safe replacement's temporary file
// (".tamlo-" in its name) waits 3 s first, so that a test can signal the program while that file
// exists. Every other fsync, and everything else, is the system's own.
#define _GNU_SOURCE
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

int fsync(int fd) {
    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length > 0) {
        target[length] = '\0';
        if (strstr(target, "/.tamlo-")) {
            const struct timespec wait = {3, 0};
            nanosleep(&wait, NULL);
        }
    }
    return (int)syscall(SYS_fsync, fd);
}
