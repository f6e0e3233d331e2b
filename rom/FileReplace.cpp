/*
 * Replaces a file by writing the new content to a temporary file in the target's folder and
 * renaming it over the target. The order of write, fsync, close and rename matters: the name must
 * not move to content the disk may not hold yet. A failure up to the rename removes the temporary
 * file and leaves the target as it was.
 */
#include "rom/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The mask can be read only by setting it, so the second call puts it back; a mask of 022 gives
// 0644.
mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // A link that leads nowhere stays the target itself, so the rename puts the new file in its
    // place.
    if (fs::is_symlink(target, ec) && fs::exists(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    struct stat existing;
    const mode_t mode = stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 0777) : NewFileMode();

    std::string name = target.filename().string();
    name.insert(0, 1, '.');
    name += ".XXXXXX";
    std::string temp = (folder / name).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = path + ": cannot create a temporary file beside it: " + std::strerror(errno);
        return false;
    }
    // mkstemp creates the file as 0600, so the wanted mode has to be set here.
    bool ok = fchmod(fd, mode) == 0 || errno == EPERM;  // some file systems keep no modes
    ok = ok && WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    // Saved now because close and unlink may change errno.
    int reason = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        error = path + ": " + std::strerror(reason);
        return false;
    }
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);  // the rename itself should survive a crash too; a failure here loses nothing
        close(dir);
    }
    return true;
}
