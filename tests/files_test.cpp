// Reading and replacing the files a user names: refusals, bounds, protection, odd names.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rom/FileIo.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// kOld and kNew differ in length as well as text, and kNew holds a zero byte. A replacement that
// stopped at the zero or kept the wrong length would therefore compare unequal.
const Bytes kOld = {'o', 'l', 'd'};
// The same three bytes in the type the readers fill. Tests load it into the output buffer before a
// read that must fail, then check that the buffer still holds it.
const FileBytes kOldRead(kOld.begin(), kOld.end());
const Bytes kNew = {'n', 'e', 'w', 0, 1};

Bytes Plain(const FileBytes& bytes) { return Bytes(bytes.begin(), bytes.end()); }

// Lists hidden names too, so a leftover temporary file shows up whatever it is called. The
// iterator's order is unspecified; sorting makes two listings comparable.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Follows symbolic links. A failed stat gives ~0u, which no mode masked to 0777 can equal, so a
// missing file never passes for a match.
unsigned ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : ~0u;
}

// A listening Unix socket bound to a path, closed at the end of the test.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // One byte is held back from the copy, and the address starts zeroed, so sun_path stays
        // terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // bind is what creates the socket's file at the path; it is skipped when no descriptor was
        // obtained.
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~BoundSocket() {
        if (fd_ >= 0) close(fd_);
    }
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};


// GoogleTest builds a new fixture for each test, so every test gets its own dir_ and may reuse
// plain names such as "huge" or "file".
class FilesTest : public ::testing::Test {
protected:
    TempDir dir_;
};

// Every kind of file that is not a regular one, with a name in the test folder.
struct OddFile {
    const char* what;
    std::string path;
};

TEST_F(FilesTest, ReadsRefuseAnythingButARegularFileBeforeReading) {
    ASSERT_EQ(mkfifo(dir_.Path("fifo").c_str(), 0644), 0);
    fs::create_directory(dir_.Path("folder"));
    BoundSocket socket(dir_.Path("socket"));
    // Without the bind there would be no file at this path, and the read would fail for a
    // different reason than the one under test.
    ASSERT_TRUE(socket.bound());
    fs::create_symlink(dir_.Path("fifo"), dir_.Path("link-to-fifo"));
    const OddFile cases[] = {
        {"FIFO without a writer", dir_.Path("fifo")},  // would wait forever if opened for a plain read
        {"symbolic link to a FIFO", dir_.Path("link-to-fifo")},
        {"folder", dir_.Path("folder")},
        {"socket", dir_.Path("socket")},
        {"character device", "/dev/zero"},
    };
    for (const OddFile& c : cases) {
        SCOPED_TRACE(c.what);
        // Refilled for each case, so the check at the end shows that neither reader touched the
        // caller's buffer on refusal.
        FileBytes bytes = kOldRead;
        std::string error, reason;
        EXPECT_FALSE(ReadWholeFile(c.path, bytes, error, 1000, &reason));
        EXPECT_EQ(reason, "not a regular file");
        // The reason is the bare cause; the error is the same cause with the path and a colon in
        // front.
        EXPECT_EQ(error, c.path + ": not a regular file");
        EXPECT_FALSE(ReadFileHead(c.path, bytes, error, 1000, &reason));
        EXPECT_EQ(reason, "not a regular file");
        EXPECT_EQ(bytes, kOldRead);
    }
}

// The expected text comes from strerror at run time, so the test does not depend on the system's
// wording.
TEST_F(FilesTest, ReadOfAMissingFileGivesTheSystemReason) {
    FileBytes bytes = kOldRead;
    std::string error, reason;
    EXPECT_FALSE(ReadWholeFile(dir_.Path("missing"), bytes, error, 1000, &reason));
    EXPECT_EQ(reason, std::strerror(ENOENT));
    EXPECT_EQ(error, dir_.Path("missing") + ": " + std::strerror(ENOENT));
    EXPECT_EQ(bytes, kOldRead);
}

TEST_F(FilesTest, WholeReadsStopAtTheirLimit) {
    const size_t limit = 200000;  // more than one read buffer
    Bytes exact(limit);
    // i * 7 alone would repeat every 256 bytes; adding i / 251 makes the blocks differ. Byte 0 is
    // 0, while byte 256 is 1792 + 1, stored as 1. A block read twice or out of order is then
    // noticed.
    for (size_t i = 0; i < exact.size(); ++i) exact[i] = uint8_t(i * 7 + i / 251);
    WriteFileBytes(dir_.Path("exact"), exact);
    Bytes over = exact;
    // The limit is inclusive: 200000 bytes are accepted, and this one byte more is refused.
    over.push_back(9);
    WriteFileBytes(dir_.Path("over"), over);
    fs::create_symlink(dir_.Path("exact"), dir_.Path("link"));

    FileBytes bytes;
    std::string error, reason;
    ASSERT_TRUE(ReadWholeFile(dir_.Path("exact"), bytes, error, limit)) << error;
    EXPECT_EQ(Plain(bytes), exact);
    ASSERT_TRUE(ReadWholeFile(dir_.Path("link"), bytes, error, limit)) << error;
    EXPECT_EQ(Plain(bytes), exact);
    WriteFileBytes(dir_.Path("empty"), {});
    // The buffer still holds the 200000 bytes of the read before, so an empty result shows that a
    // read replaces the contents instead of appending.
    ASSERT_TRUE(ReadWholeFile(dir_.Path("empty"), bytes, error, limit)) << error;
    EXPECT_TRUE(bytes.empty());

    bytes = kOldRead;
    EXPECT_FALSE(ReadWholeFile(dir_.Path("over"), bytes, error, limit, &reason));
    EXPECT_EQ(error, dir_.Path("over") + ": " + reason);
    EXPECT_NE(reason.find("larger than 200000 bytes"), std::string::npos) << reason;
    EXPECT_EQ(bytes, kOldRead);

    // A sparse file far beyond the limit is refused by its size, never loaded.
    const std::string huge = dir_.Path("huge");
    WriteFileBytes(huge, {});
    // Extends the empty file to 1 TiB without storing data. The cast to off_t comes before the
    // shift, because 1 << 40 does not fit an int.
    ASSERT_EQ(truncate(huge.c_str(), off_t(1) << 40), 0);
    EXPECT_FALSE(ReadWholeFile(huge, bytes, error, size_t(32) << 20, &reason));
    EXPECT_NE(reason.find("larger than 32 MiB"), std::string::npos) << reason;
}

// Unlike a whole read, a head read does not fail on a file longer than its count, nor on one that
// is shorter: asking for 1 << 20 bytes of the 5000-byte file gives all 5000. A count of 0 succeeds
// with an empty result.
TEST_F(FilesTest, HeadReadsTakeAtMostTheirCount) {
    Bytes file(5000);
    for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i ^ (i >> 8));
    WriteFileBytes(dir_.Path("file"), file);
    const std::string huge = dir_.Path("huge");
    WriteFileBytes(huge, {1, 2, 3});
    // The three bytes stay at the start and the extension reads as zeros, which is why four bytes
    // of this file are 1, 2, 3, 0.
    ASSERT_EQ(truncate(huge.c_str(), off_t(1) << 40), 0);

    struct Case {
        std::string path;
        size_t count;
        Bytes expected;
    };
    const Case cases[] = {
        {dir_.Path("file"), 16, Bytes(file.begin(), file.begin() + 16)},
        {dir_.Path("file"), 5000, file},
        {dir_.Path("file"), 1 << 20, file},
        {dir_.Path("file"), 0, {}},
        {huge, 4, {1, 2, 3, 0}},  // a longer file is fine: only its start is read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        FileBytes bytes;
        std::string error;
        ASSERT_TRUE(ReadFileHead(c.path, bytes, error, c.count)) << error;
        EXPECT_EQ(Plain(bytes), c.expected);
    }
}

// The mode bits decide, even when the superuser runs the test and the kernel would allow the
// write. One class of bits counts: 0466 is refused to the owner, whose digit is 4, although
// everybody else may write. For a foreign file the last digit counts, so 0664 is refused and 0446
// allowed.
TEST_F(FilesTest, ReplaceRefusesAFileTheCallerMayNotWriteAndKeepsIt) {
    struct Case {
        const char* what;
        unsigned mode;
        bool foreignOwner;  // owned by another user and group: the "others" bits decide
        bool allowed;
    };
    const Case cases[] = {
        {"own file, read-only for everybody", 0444, false, false},
        {"own file, readable by the owner only", 0400, false, false},
        {"own file, writable by group and others only", 0466, false, false},
        {"own file, writable by the owner only", 0600, false, true},
        {"foreign file writable by its owner and group", 0664, true, false},
        {"foreign file writable by others", 0446, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the superuser can give a file away; the owner's own cases run for everybody.
        if (c.foreignOwner && geteuid() != 0) continue;
        const std::string path = dir_.Path("target.nes");
        // The file left by the previous case may be read-only or foreign. Removing it needs just
        // the folder's permission, while writing over it could fail.
        fs::remove(path);
        WriteFileBytes(path, kOld);
        if (c.foreignOwner) {
            ASSERT_EQ(chown(path.c_str(), 54321, 54321), 0);
        }
        // Set last, since the contents must be written while the file still accepts them.
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);

        std::string error, reason;
        EXPECT_EQ(ReplaceFile(path, kNew, error, &reason), c.allowed) << error;
        if (c.allowed) {
            EXPECT_EQ(ReadFileBytes(path), kNew);
        } else {
            EXPECT_EQ(reason, std::strerror(EACCES));
            EXPECT_EQ(error, path + ": " + std::strerror(EACCES));
            EXPECT_EQ(ReadFileBytes(path), kOld);
        }
        // Holds for both outcomes: a replaced file keeps the mode of the old one.
        EXPECT_EQ(ModeOf(path), c.mode);
        EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"target.nes"});
    }
}

TEST_F(FilesTest, ReplaceThroughASymlinkObeysTheFileItNames) {
    const std::string real = dir_.Path("real.nes");
    WriteFileBytes(real, kOld);
    fs::create_symlink(real, dir_.Path("link.nes"));
    // chmod follows links, and so must the permission check: the file behind the link decides.
    chmod(real.c_str(), 0444);
    std::string error;
    EXPECT_FALSE(ReplaceFile(dir_.Path("link.nes"), kNew, error));
    EXPECT_EQ(ReadFileBytes(real), kOld);

    chmod(real.c_str(), 0644);
    ASSERT_TRUE(ReplaceFile(dir_.Path("link.nes"), kNew, error)) << error;
    // The new bytes go to the target; renaming a new file over the link's own name would have
    // turned the link into a regular file.
    EXPECT_TRUE(fs::is_symlink(dir_.Path("link.nes")));
    EXPECT_EQ(ReadFileBytes(real), kNew);
}

TEST_F(FilesTest, ReplaceRefusesWhatIsNotARegularFile) {
    ASSERT_EQ(mkfifo(dir_.Path("fifo").c_str(), 0666), 0);
    fs::create_directory(dir_.Path("folder"));
    WriteFileBytes(dir_.Path("folder/inside"), kOld);
    struct Case {
        const char* what;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"FIFO", dir_.Path("fifo"), "not a regular file"},
        {"folder", dir_.Path("folder"), std::strerror(EISDIR)},
    };
    // Taken before the attempts, so a temporary file left by a refusal would make the later
    // listing differ.
    const auto before = FolderEntries(dir_.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error, reason;
        EXPECT_FALSE(ReplaceFile(c.path, kNew, error, &reason));
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_TRUE(fs::is_fifo(dir_.Path("fifo")));
    EXPECT_EQ(ReadFileBytes(dir_.Path("folder/inside")), kOld);
    EXPECT_EQ(FolderEntries(dir_.path()), before);
}

// 255 bytes is the usual longest file name on Linux. A temporary name made by adding to the
// target's would not fit at 255, and at 248 has room for seven more characters.
TEST_F(FilesTest, ReplaceWritesNamesUpToTheSystemsLongest) {
    for (size_t length : {size_t(248), size_t(254), size_t(255)}) {
        SCOPED_TRACE(length);
        const std::string path = dir_.Path(std::string(length - 4, 'n') + ".nes");
        std::string error;
        ASSERT_TRUE(ReplaceFile(path, kOld, error)) << error;  // new
        ASSERT_TRUE(ReplaceFile(path, kNew, error)) << error;  // replaced
        EXPECT_EQ(ReadFileBytes(path), kNew);
        fs::remove(path);
    }
    EXPECT_TRUE(FolderEntries(dir_.path()).empty());
}

TEST_F(FilesTest, FailedReplaceGivesTheSystemReasonAndLeavesNoTemporaryFile) {
    WriteFileBytes(dir_.Path("game.nes"), kOld);
    std::string error, reason;
    {
        // kNew has five bytes, so writing it under a limit of two fails with EFBIG. The block
        // keeps the limit alive for this one call.
        FileSizeLimit limit(2);
        EXPECT_FALSE(ReplaceFile(dir_.Path("game.nes"), kNew, error, &reason));
    }
    EXPECT_EQ(reason, std::strerror(EFBIG));
    EXPECT_EQ(error, dir_.Path("game.nes") + ": " + std::strerror(EFBIG));
    EXPECT_EQ(ReadFileBytes(dir_.Path("game.nes")), kOld);
    EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"game.nes"});

    EXPECT_FALSE(ReplaceFile(dir_.Path("nowhere/game.nes"), kNew, error, &reason));
    EXPECT_EQ(reason, std::strerror(ENOENT));
    EXPECT_EQ(error.find(dir_.Path("nowhere/game.nes") + ": "), 0u) << error;
}

TEST_F(FilesTest, SameFileSeesThroughNamesAndLinks) {
    WriteFileBytes(dir_.Path("a.nes"), kOld);
    WriteFileBytes(dir_.Path("copy.nes"), kOld);
    ASSERT_EQ(link(dir_.Path("a.nes").c_str(), dir_.Path("hard.nes").c_str()), 0);
    // The relative target is resolved from the link's own folder, not from the working directory.
    fs::create_symlink("a.nes", dir_.Path("soft.nes"));
    fs::create_directory(dir_.Path("sub"));
    struct Case {
        std::string other;
        bool same;
    };
    const Case cases[] = {
        {dir_.Path("a.nes"), true},
        {dir_.Path("sub/../a.nes"), true},
        {dir_.Path("hard.nes"), true},
        {dir_.Path("soft.nes"), true},
        {dir_.Path("copy.nes"), false},
        {dir_.Path("missing.nes"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(SameFile(dir_.Path("a.nes"), c.other), c.same) << c.other;
    // Two equal names are not enough: a file that does not exist is not the same as itself.
    EXPECT_FALSE(SameFile(dir_.Path("missing.nes"), dir_.Path("missing.nes")));
}

}  // namespace
