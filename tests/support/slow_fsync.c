// Preloaded (LD_PRELOAD) by the signal tests: fsync of a safe replacement's temporary file
// (".tamlo-" in its name) waits first, so that a test can signal the program while that file
// exists; 3 s, or TAMLO_TEST_FSYNC_MS milliseconds. With TAMLO_TEST_UNLINK_MS, removing such a file
// waits that long too, so a signal handler's clean-up takes its time while other threads go on.
// Every other call, and everything else, is the system's own.
#define _GNU_SOURCE
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static long fsyncWait = 3000, unlinkWait = 0;

// Read once before main, so that the calls below, one of them in a signal handler, read no environment.
__attribute__((constructor)) static void ReadWaits(void) {
    const char* text = getenv("TAMLO_TEST_FSYNC_MS");
    if (text) fsyncWait = atol(text);
    text = getenv("TAMLO_TEST_UNLINK_MS");
    if (text) unlinkWait = atol(text);
}

static void Wait(long milliseconds) {
    const struct timespec wait = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&wait, NULL);
}

int fsync(int fd) {
    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length > 0) {
        target[length] = '\0';
        if (strstr(target, "/.tamlo-")) Wait(fsyncWait);
    }
    return (int)syscall(SYS_fsync, fd);
}

// The name is taken before the wait, as the system takes it when the call begins.
int unlink(const char* path) {
    char name[PATH_MAX];
    if (unlinkWait <= 0 || !strstr(path, ".tamlo-") || strlen(path) >= sizeof name) {
        return (int)syscall(SYS_unlinkat, AT_FDCWD, path, 0);
    }
    memcpy(name, path, strlen(path) + 1);
    Wait(unlinkWait);
    return (int)syscall(SYS_unlinkat, AT_FDCWD, name, 0);
}
