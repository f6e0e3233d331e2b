// What Save keeps and checks around its write: a backup that replaces a link found at its name and
// never writes through it, a file another program changed since the session read or wrote it, and
// the "Error" box that names the file that could not be kept.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "rom/Cartridge.h"
#include "rom/FileStamp.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"

namespace fs = std::filesystem;

namespace {

// The fixture writes a small built cartridge into a temporary folder and opens it, so each test
// starts with a session whose file on disk holds original_.FileBytes(). A test then makes an edit,
// alters the disk behind the session, calls Save, and compares the cartridge, its backup and the
// recorded messages. Tests that loop over cases call Reset and write the files afresh before the
// next Open, because the case before has changed both. The FileStampTest cases at the end use no
// session and check the stamps directly.
class SaveGuardTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(original_.error.empty()) << original_.error;
        ASSERT_TRUE(original_.Write(path_)) << original_.error;
        S().Open(path_);
        ASSERT_TRUE(S().Usable());
    }
    void PutSquare(int x, int square) {
        St().level.selectedX = x;
        St().level.selectedY = 0;
        St().picker.SetSelected(square);
        S().PickerClick(-1, -1);
    }
    // Another program's version of the file: other bytes, optionally with the size and the
    // modification time the file had, as a quick rewrite can leave them.
    std::vector<uint8_t> WriteOtherVersion(bool keepSizeAndTime) {
        // Taken before the rewrite below, which gives the file a new modification time.
        struct stat before {};
        EXPECT_EQ(stat(path_.c_str(), &before), 0);
        std::vector<uint8_t> other = ReadFileBytes(path_);
        // Flipping all bits makes the byte differ whatever it held. Offset 100 lies past the
        // 16-byte header, in the first bank.
        other[100] ^= 0xFF;
        if (!keepSizeAndTime) other.push_back(1);
        WriteFileBytes(path_, other);
        if (keepSizeAndTime) {
            // utimensat takes the access time first, then the modification time. With both put
            // back, a comparison of size and modification time alone would find no difference.
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            EXPECT_EQ(utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
        }
        return other;
    }

    TempDir dir_;
    // Members are initialised in the order declared, so dir_ has to stay above the two paths built
    // from it.
    const std::string path_ = dir_.Path("game.nes");
    const std::string backup_ = dir_.Path("game.nes.bak");
    CartridgeBuilder original_ = SmallCartridge(40);
};

TEST_F(SaveGuardTest, ABackupReplacesALinkAtItsNameAndNeverWritesThroughIt) {
    const std::string victim = dir_.Path("elsewhere/precious.txt");
    fs::create_directories(dir_.Path("elsewhere"));
    const std::vector<uint8_t> precious = {'k', 'e', 'e', 'p'};
    const struct {
        const char* what;
        std::string target;
    } cases[] = {
        {"a link to another user's file", victim},
        {"a link back to the cartridge", path_},
        {"a link to nothing", dir_.Path("missing/nothing.bak")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        S().Reset();
        WriteFileBytes(victim, precious);
        WriteFileBytes(path_, original_.FileBytes());
        // Removes the link or file at that name, not what a link points to. From the second case
        // on, the last Save's backup is there, and create_symlink would fail on an existing name.
        fs::remove(backup_);
        fs::create_symlink(c.target, backup_);
        S().Open(path_);
        PutSquare(1, 3);
        ASSERT_TRUE(S().Save());
        EXPECT_FALSE(fs::is_symlink(backup_)) << "the link itself is replaced";
        // The backup holds the bytes from before the edit. In the second case its link led to the
        // cartridge itself, so this also shows that the old version was kept apart from the new
        // one.
        EXPECT_EQ(ReadFileBytes(backup_), original_.FileBytes());
        EXPECT_EQ(ReadFileBytes(path_), Rom().CartridgeBytes());
        EXPECT_EQ(ReadFileBytes(victim), precious);
        EXPECT_FALSE(fs::exists(dir_.Path("missing")));
    }
    EXPECT_TRUE(recordedMessages.empty());
}

TEST_F(SaveGuardTest, ACartridgeThatIsALinkIsSavedIntoItsTarget) {
    const std::string link = dir_.Path("link.nes");
    fs::create_symlink(path_, link);
    S().Open(link);
    PutSquare(1, 3);
    ASSERT_TRUE(S().Save());
    EXPECT_TRUE(fs::is_symlink(link));
    // Read by the target's own name, so the new bytes went through the link. The backup, however,
    // is named after the link that was opened.
    EXPECT_EQ(ReadFileBytes(path_), Rom().CartridgeBytes());
    EXPECT_EQ(ReadFileBytes(link + ".bak"), original_.FileBytes());
}

TEST_F(SaveGuardTest, AFileChangedByAnotherProgramIsReplacedOnlyWhenAskedAndItsVersionKept) {
    for (const bool keepSizeAndTime : {false, true}) {
        SCOPED_TRACE(keepSizeAndTime ? "same size and time, other bytes" : "another size");
        S().Reset();
        WriteFileBytes(path_, original_.FileBytes());
        fs::remove(backup_);
        S().Open(path_);
        PutSquare(1, 3);
        ASSERT_TRUE(S().Save()) << "the session's first Save";
        EXPECT_FALSE(S().ChangedOnDisk());
        const std::vector<uint8_t> other = WriteOtherVersion(keepSizeAndTime);
        EXPECT_TRUE(S().ChangedOnDisk());

        // A second edit, different from the one already saved, so the refused Save leaves
        // something unsaved.
        PutSquare(2, 4);
        EXPECT_FALSE(S().Save());
        EXPECT_EQ(S().Status().notice, kChangedOnDiskNotice);
        EXPECT_EQ(ReadFileBytes(path_), other) << "nothing written without the user's word";
        // Still the backup of the first Save: a refused Save leaves it alone too.
        EXPECT_EQ(ReadFileBytes(backup_), original_.FileBytes());
        EXPECT_TRUE(S().HasUnsavedEdits());

        ASSERT_TRUE(S().Save(EditorSession::SaveOver::Changed));
        EXPECT_EQ(ReadFileBytes(path_), Rom().CartridgeBytes());
        EXPECT_EQ(ReadFileBytes(backup_), other) << "the version replaced is the one kept";
        EXPECT_FALSE(S().ChangedOnDisk()) << "what Save wrote is what it compares with next";
    }
    EXPECT_TRUE(recordedMessages.empty());
}

TEST_F(SaveGuardTest, AChangeBeforeTheFirstSaveIsNoticedAndAFileGoneIsNot) {
    WriteOtherVersion(true);
    EXPECT_TRUE(S().ChangedOnDisk()) << "compared with what Open read";
    fs::remove(path_);
    EXPECT_FALSE(S().ChangedOnDisk()) << "a file gone has nothing left to lose";
    PutSquare(1, 3);
    // With the file gone, a plain Save goes ahead without SaveOver::Changed.
    EXPECT_TRUE(S().Save());
    S().Reset();
    EXPECT_FALSE(S().ChangedOnDisk()) << "no file open";
}

// Since the Open, the file became something Save cannot read to keep: the box names that file,
// not the backup it was to become.
TEST_F(SaveGuardTest, ABackupThatCannotBeReadNamesTheFileItWasToBeReadFrom) {
    // The lambdas capture nothing, so they convert to plain function pointers. In the last one the
    // comma operator first creates a one-byte file, then yields its path to resize_file, which
    // grows it to 20,971,520 bytes, above the limit of 16,777,216.
    const struct {
        const char* what;
        void (*make)(const std::string& path);
        std::string reason;
    } cases[] = {
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, "not a regular file"},
        {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, "not a regular file"},
        {"a 20 MiB file", [](const std::string& p) { fs::resize_file((WriteFileBytes(p, {1}), p), 20u << 20); },
         "larger than 16 MiB, the most this program reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        S().Reset();
        // The case before left a folder, a FIFO or a large file at this path.
        fs::remove_all(path_);
        WriteFileBytes(path_, original_.FileBytes());
        S().Open(path_);
        fs::remove(path_);
        c.make(path_);
        PutSquare(1, 3);
        recordedMessages.clear();
        // Changed is passed so that the refusal comes from the backup step and not from the check
        // for a changed file.
        EXPECT_FALSE(S().Save(EditorSession::SaveOver::Changed));
        ASSERT_EQ(recordedMessages.size(), 1u);
        EXPECT_EQ(recordedMessages[0].first, "Error");
        EXPECT_EQ(recordedMessages[0].second,
                  "Nie udało się zachować poprzedniej wersji pliku; plik nie został zmieniony.\n" + path_ + "\n" + c.reason);
        EXPECT_FALSE(fs::exists(backup_));
    }
}

TEST(FileStampTest, AgreesOnlyWithTheSameBytes) {
    TempDir dir;
    const std::string path = dir.Path("f");
    WriteFileBytes(path, {1, 2, 3});
    const std::optional<FileStamp> stamp = StampOf(path, 16);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 3u);
    EXPECT_FALSE(ChangedSince(path, *stamp, 16));
    EXPECT_FALSE(StampOf(path, 2)) << "larger than the limit";
    EXPECT_FALSE(StampOf(dir.path(), 16)) << "a folder";
    EXPECT_FALSE(StampOf(dir.Path("missing"), 16));
    chmod(path.c_str(), 0);
    // The superuser can read a file whatever its mode bits say, so the expectation holds only for
    // other users.
    if (geteuid() != 0) {
        EXPECT_TRUE(ChangedSince(path, *stamp, 16)) << "a file that cannot be read any more";
    }
}

// A stamp made from the bytes just read or written, without reading the file again, is the one a
// read gives; bytes that are not the file's make a stamp the file no longer agrees with.
TEST(FileStampTest, AStampFromTheBytesWrittenIsTheStampOfTheFile) {
    TempDir dir;
    const std::string path = dir.Path("f");
    const std::vector<uint8_t> bytes = {1, 2, 3};
    WriteFileBytes(path, bytes);
    // The second case has the file's size, so the bytes given are used as they are and the stamp
    // disagrees. In the third, 2 bytes against the file's 3 show that they are not the whole file,
    // so the stamp comes from reading it and agrees.
    const struct {
        const char* what;
        std::vector<uint8_t> content;
        bool agrees;
    } cases[] = {
        {"the file's bytes", bytes, true},
        {"other bytes of the same size", {1, 2, 4}, false},
        {"fewer bytes: the file is read", {1, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<FileStamp> stamp = StampOf(path, c.content.data(), c.content.size(), 16);
        ASSERT_TRUE(stamp);
        EXPECT_EQ(*stamp == *StampOf(path, 16), c.agrees);
        EXPECT_EQ(ChangedSince(path, *stamp, 16), !c.agrees);
    }
    // Bytes in hand are not enough: without a file at the path there is no stamp.
    EXPECT_FALSE(StampOf(dir.Path("missing"), bytes.data(), bytes.size(), 16));
}

}  // namespace
