// The cartridge file: loading, the safe save, the Open and Save-as commands, the error report.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "level/LevelState.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/WidgetSet.h"

namespace fs = std::filesystem;

namespace {

// Tests how a cartridge travels between a file and the memory banks, and what the user is told
// when that fails. A file here is a 16-byte header followed by the banks: loading skips whatever
// header it finds, and saving writes the fixed one held in this constant. Loading and saving are
// driven on the bank image itself, Open and SaveAs through the session on top of it. Files are
// built in a temporary folder, read back and compared byte for byte. Error boxes land in
// recordedMessages, which the loops over failing paths clear before each case so that they can
// count one report.
const std::vector<uint8_t> kHeaderBytes(CartridgeHeader.begin(), CartridgeHeader.end());

// A file of `size` bytes with an arbitrary header and a byte pattern that differs between banks.
std::vector<uint8_t> PatternFile(size_t size) {
    // The factor 31 alone repeats every 256 bytes, so all 0x4000-byte stretches would look alike
    // and a load that mixed up banks would pass. The division adds 5 for each stretch: byte 0 is
    // 1, while byte 0x4000 is 0 + 5 + 1 = 6.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 31 + i / 0x4000 * 5 + 1);
    return bytes;
}

// Gives bare names in whatever order the directory iterator yields them, so callers compare the
// count, or two listings of a folder that should not have changed between them.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// Keeps just the nine permission bits. A failed stat gives all ones, which no masked mode can
// equal, so a file that is absent fails the comparison instead of passing by chance.
unsigned ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : ~0u;
}

class CartridgeTest : public CoreTest {
protected:
    // Every bank byte against the file: byte k of the file past the header, 0xFF past its end.
    void ExpectBanksFromFile(const std::vector<uint8_t>& file) {
        for (int b = 0; b < kBankCount; ++b) {
            for (int i = 0; i < kBankSize; ++i) {
                // Bank 0 offset 0 is file byte 16, and bank 1 offset 0 is byte 16 + 0x4000 =
                // 16400. A file shorter than its header has no byte for any bank, so 0xFF is
                // expected throughout.
                size_t k = 16 + size_t(b) * kBankSize + size_t(i);
                int expected = k < file.size() ? file[k] : 0xFF;
                if (Rom().banks[b][i] != expected) {
                    // FAIL returns from this helper at the first wrong byte, which keeps a shifted
                    // load from printing a line for each byte of the image. The calling test goes
                    // on.
                    FAIL() << "bank " << b << " offset " << i << ": " << int(Rom().banks[b][i]) << " not "
                           << expected;
                }
            }
        }
    }
    // Gives the banks a known value before a load or save. Tests pick one that differs from 0xFF,
    // so padding that a load writes can be told from bytes it never touched.
    void FillBanks(uint8_t value) {
        for (auto& bank : Rom().banks) bank.assign(kBankSize, value);
    }

    // The test framework builds a new fixture object for each test, so no test sees files left by
    // another.
    TempDir dir_;
};

TEST_F(CartridgeTest, LoadTakesSixteenBanksAfterTheHeaderWhateverTheLength) {
    const size_t full = size_t(kCartridgeFileSize);
    // The lengths cover an empty file, one that ends inside the header, the header alone, one bank
    // plus three bytes of the next, a file 100 bytes short, the exact size, and 1000 surplus bytes
    // that must be ignored. A short file still loads with result 0.
    for (size_t size : {size_t(0), size_t(5), size_t(16), size_t(16 + 0x4000 + 3), full - 100, full, full + 1000}) {
        SCOPED_TRACE(size);
        FillBanks(0x42);
        auto file = PatternFile(size);
        WriteFileBytes(dir_.Path("game.nes"), file);
        EXPECT_EQ(Rom().LoadCartridge(dir_.Path("game.nes")), 0);
        ExpectBanksFromFile(file);
    }
}

TEST_F(CartridgeTest, LoadOfUnreadablePathLeavesBanksAsTheyWere) {
    fs::create_directory(dir_.Path("folder.nes"));
    // A path that does not exist, one that names a folder and an empty one must all give 1. The
    // banks are compared whole, so a load that cleared them before finding out that it cannot read
    // would be caught.
    for (const std::string& path : {dir_.Path("missing.nes"), dir_.Path("folder.nes"), std::string()}) {
        SCOPED_TRACE(path);
        FillBanks(0x42);
        EXPECT_EQ(Rom().LoadCartridge(path), 1);
        EXPECT_EQ(Rom().banks, std::vector<std::vector<uint8_t>>(kBankCount, std::vector<uint8_t>(kBankSize, 0x42)));
    }
}

TEST_F(CartridgeTest, SaveWritesTheFixedHeaderAndTheBanks) {
    auto file = PatternFile(size_t(kCartridgeFileSize));
    std::fill(file.begin(), file.begin() + 16, uint8_t('X'));  // not an iNES header at all
    WriteFileBytes(dir_.Path("in.nes"), file);
    ASSERT_EQ(Rom().LoadCartridge(dir_.Path("in.nes")), 0);
    // Address 0x8010 is offset 0x10 of the bank. In the file that is 16 + 2 * 0x4000 + 0x10 =
    // 32800, the one byte past the header where the saved file differs from the loaded one.
    Rom().WriteByte(2, 0x8010, 0x99);

    ASSERT_EQ(Rom().SaveCartridge(dir_.Path("out.nes")), 0);
    auto saved = ReadFileBytes(dir_.Path("out.nes"));
    auto expected = file;
    std::copy(kHeaderBytes.begin(), kHeaderBytes.end(), expected.begin());
    expected[16 + 2 * 0x4000 + 0x10] = 0x99;
    EXPECT_EQ(saved, expected);
    // 16 header bytes plus 16 banks of 16384 bytes. The number is written out so that a change to
    // kCartridgeFileSize cannot pass unnoticed.
    EXPECT_EQ(saved.size(), size_t(262160));
    EXPECT_EQ(FolderEntries(dir_.path()).size(), 2u);  // no temporary file left behind

    // A new file gets the usual mode for new files.
    mode_t mask = umask(0);
    // The mask can be read only by setting it, so the first call put in 0 and this one restores
    // the old value at once. With a mask of 022 the expected mode is 0644.
    umask(mask);
    EXPECT_EQ(ModeOf(dir_.Path("out.nes")), 0666u & ~unsigned(mask));
}

TEST_F(CartridgeTest, SaveReplacesAnExistingFileKeepingItsMode) {
    const std::string target = dir_.Path("game.nes");
    // At 300000 bytes the old file exceeds the 262160 of a cartridge, so a save that wrote over it
    // without cutting it would leave a tail of 0xAA and fail the size check.
    WriteFileBytes(target, std::vector<uint8_t>(300000, 0xAA));  // longer than a cartridge
    // 0640 differs from what common masks such as 022 give a new file, so the last check shows
    // that the mode was taken over from the old one.
    chmod(target.c_str(), 0640);
    FillBanks(0x05);
    ASSERT_EQ(Rom().SaveCartridge(target), 0);
    auto saved = ReadFileBytes(target);
    ASSERT_EQ(saved.size(), size_t(kCartridgeFileSize));
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 16), kHeaderBytes);
    EXPECT_EQ(saved[16], 0x05);
    EXPECT_EQ(saved.back(), 0x05);
    EXPECT_EQ(ModeOf(target), 0640u);
}

TEST_F(CartridgeTest, SaveAsNamesGetTheCartridgeExtensionOnlyWhenNoneWasGiven) {
    // These two files must exist before the table runs: "picked" keeps its name because a file of
    // exactly that name is there, while "taken" gets the extension and so lands on another file
    // that would be overwritten.
    WriteFileBytes(dir_.Path("picked"), {1});          // a file without extension the user chose
    WriteFileBytes(dir_.Path("taken.nes"), {1});       // what "taken" would lead to
    struct Case {
        const char* typed;
        const char* written;
        bool replacesOther;
    } cases[] = {
        {"game", "game.nes", false},
        {"game.nes", "game.nes", false},
        {"game.bin", "game.bin", false},
        {"game.", "game.", false},      // an empty extension is still one
        {".hidden", ".hidden.nes", false},
        {"picked", "picked", false},
        {"taken", "taken.nes", true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so SaveAsPath must set it in every case,
        // false included, to pass.
        bool replacesOther = !c.replacesOther;
        EXPECT_EQ(SaveAsPath(dir_.Path(c.typed), replacesOther), dir_.Path(c.written)) << c.typed;
        EXPECT_EQ(replacesOther, c.replacesOther) << c.typed;
    }
}

TEST_F(CartridgeTest, SaveThroughASymlinkReplacesTheFileItNames) {
    const std::string real = dir_.Path("real.nes");
    WriteFileBytes(real, {1, 2, 3});
    fs::create_symlink(real, dir_.Path("link.nes"));
    ASSERT_EQ(Rom().SaveCartridge(dir_.Path("link.nes")), 0);
    // Putting a new file in place under the link's own name would turn the link into a plain file
    // and leave the three bytes in the real one. The two checks rule out both.
    EXPECT_TRUE(fs::is_symlink(dir_.Path("link.nes")));
    EXPECT_EQ(ReadFileBytes(real).size(), size_t(kCartridgeFileSize));
}


TEST_F(CartridgeTest, FailedSaveLeavesTheTargetAsItWasAndReportsOnce) {
    const std::vector<uint8_t> original = {'o', 'l', 'd', 0, 1, 2};
    struct Case {
        const char* what;
        std::string target;
        std::string folder;
        std::string reason;  // the second line of the box
    };
    fs::create_directory(dir_.Path("full"));
    fs::create_directory(dir_.Path("readonly"));
    fs::create_directories(dir_.Path("isdir/game.nes"));
    // The file inside shows afterwards that the folder standing at the target's name was neither
    // replaced nor emptied.
    WriteFileBytes(dir_.Path("isdir/game.nes/inside"), original);
    fs::create_directory(dir_.Path("protected"));
    WriteFileBytes(dir_.Path("protected/game.nes"), original);
    chmod(dir_.Path("protected/game.nes").c_str(), 0444);
    const Case cases[] = {
        {"missing folder", dir_.Path("nowhere/game.nes"), "", std::strerror(ENOENT)},
        {"target is a folder", dir_.Path("isdir/game.nes"), dir_.Path("isdir"), std::strerror(EISDIR)},
        {"write fails midway", dir_.Path("full/game.nes"), dir_.Path("full"), std::strerror(EFBIG)},
        {"read-only folder", dir_.Path("readonly/game.nes"), dir_.Path("readonly"), std::strerror(EACCES)},
        // A file marked read-only keeps its protection, also against the superuser.
        {"read-only file", dir_.Path("protected/game.nes"), dir_.Path("protected"), std::strerror(EACCES)},
    };
    WriteFileBytes(dir_.Path("full/game.nes"), original);
    WriteFileBytes(dir_.Path("readonly/game.nes"), original);
    // Has to follow the write above: once the folder is 0555, an ordinary user can no longer
    // create a file in it.
    chmod(dir_.Path("readonly").c_str(), 0555);

    // SaveAs without an open cartridge returns false and shows nothing, so the flag is set to make
    // it really attempt the save and report the failure.
    Doc().cart.usable = true;
    FillBanks(0x33);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Permissions do not stop the superuser; the other cases still run.
        if (std::string(c.what) == "read-only folder" && geteuid() == 0) continue;
        // The listing is compared after the save, so a temporary file left beside the target shows
        // up as an extra name. The missing folder has nothing to list.
        auto before = c.folder.empty() ? std::vector<std::string>() : FolderEntries(c.folder);
        recordedMessages.clear();
        int result;
        {
            // 4096 bytes is far below the 262160 of a cartridge, so the write starts and then
            // fails. The inner block ends the limit before the checks run.
            FileSizeLimit limit(std::string(c.what) == "write fails midway" ? 4096 : RLIM_INFINITY);
            result = Rom().SaveCartridge(c.target);
            // Two saves fail in each case, yet one box is expected below: if both the bank image
            // and the session reported, the user would see the same error twice.
            EXPECT_FALSE(S().SaveAs(c.target));
        }
        EXPECT_EQ(result, 1);
        ASSERT_EQ(recordedMessages.size(), 1u);
        EXPECT_EQ(recordedMessages[0].first, "Error");
        EXPECT_EQ(recordedMessages[0].second, std::string(kSaveFailedText) + "\n" + c.reason);
        if (!c.folder.empty()) {
            EXPECT_EQ(FolderEntries(c.folder), before);
        }
    }
    // Removing the file inside needs write permission on its folder, so the folder gets it back
    // before the test ends.
    chmod(dir_.Path("readonly").c_str(), 0755);
    EXPECT_FALSE(fs::exists(dir_.Path("nowhere")));
    EXPECT_EQ(ReadFileBytes(dir_.Path("isdir/game.nes/inside")), original);
    EXPECT_EQ(ReadFileBytes(dir_.Path("full/game.nes")), original);
    EXPECT_EQ(ReadFileBytes(dir_.Path("readonly/game.nes")), original);
    EXPECT_EQ(ReadFileBytes(dir_.Path("protected/game.nes")), original);
}

TEST_F(CartridgeTest, ReportBadRomClearsTheFlagTellsOnceAndBlackensTheScreen) {
    Doc().cart.usable = true;
    // White first, so that the black pixels checked below can only come from the report.
    SDL_FillRect(Screen(), nullptr, MapRGB(255, 255, 255));
    Doc().cart.ReportBadRom();
    EXPECT_FALSE(Doc().cart.usable);
    EXPECT_FALSE(S().Usable());
    ASSERT_EQ(recordedMessages.size(), 1u);
    EXPECT_EQ(recordedMessages[0].first, "Error");
    // The text is spelled out here, while other tests compare with kBadRomText, so a change to the
    // constant is noticed in this place.
    EXPECT_EQ(recordedMessages[0].second, "Skopany plik.\n\nJesteś pewien, że to\nrom z Tamlo?");
    EXPECT_EQ(ScreenRGB(0, 0), 0u);
    EXPECT_EQ(ScreenRGB(639, 459), 0u);
}

// A cartridge on its own: the flag cleared, the message, then the damage notice, each only where given.
TEST(CartridgeReportTest, ReportBadRomTellsTheSinkThenTheDamageNotice) {
    // Both callbacks append to one list, so the comparison checks their order as well as their
    // number.
    std::vector<std::string> told;
    Cartridge cart;
    cart.usable = true;
    cart.messages = [&](const char* caption, const char* text) {
        told.push_back(std::string(caption) + ": " + text);
    };
    cart.damaged = [&] { told.push_back("damaged"); };
    cart.ReportBadRom();
    EXPECT_FALSE(cart.usable);
    EXPECT_EQ(told, (std::vector<std::string>{std::string("Error: ") + kBadRomText, "damaged"}));

    told.clear();
    cart.ShowMessageBox("Info", "text");
    EXPECT_EQ(told, std::vector<std::string>{"Info: text"}) << "a message box alone is no damage";

    // Neither callback is set here. The report must still clear the flag, and both calls must
    // return without anything to call.
    Cartridge silent;
    silent.usable = true;
    silent.ReportBadRom();
    silent.ShowMessageBox("Info", "text");
    EXPECT_FALSE(silent.usable);
}

// Sessions share nothing: damage in another session neither reaches this one's messages nor its screen.
TEST_F(CartridgeTest, ADamageReportStaysInItsOwnSession) {
    std::vector<std::string> otherMessages;
    EditorSession other([&](const char*, const char* text) { otherMessages.push_back(text); });
    ASSERT_TRUE(other.HasScreen());
    Doc().cart.usable = true;
    other.document().cart.usable = true;
    // Both screens start white, so the later pixel checks tell which of the two was blackened.
    SDL_FillRect(Screen(), nullptr, MapRGB(255, 255, 255));
    SDL_FillRect(other.ScreenSurface(), nullptr, MapRGB(255, 255, 255));

    other.document().cart.ReportBadRom();
    EXPECT_EQ(otherMessages, std::vector<std::string>{kBadRomText});
    EXPECT_FALSE(other.Usable());
    EXPECT_EQ(RGBAt(other.ScreenSurface(), 0, 0), 0u);
    EXPECT_TRUE(recordedMessages.empty());
    EXPECT_TRUE(Doc().cart.usable);
    EXPECT_EQ(ScreenRGB(0, 0), 0xFFFFFFu);
}

// A file that cannot be read is said to be so, with its path and the system's reason, never
// called a damaged cartridge; the cartridge open before stays open, with its edits and its file.
TEST_F(CartridgeTest, OpenOfAMissingFileReportsItAndKeepsTheCartridgeOpen) {
    CartridgeBuilder builder = SmallCartridge();
    ASSERT_TRUE(builder.Write(dir_.Path("game.nes"))) << builder.error;
    S().Open(dir_.Path("game.nes"));
    ASSERT_TRUE(S().Usable());
    S().ShowLevel(1);
    // Makes an edit on level 1, so that the loop can check that a failed Open loses neither the
    // edit, the undo step nor the level shown. The snapshot below already contains it.
    Rom().WriteByte(St().level.header.mapBank, unsigned(St().level.header.mapAddress), 3);
    const std::vector<uint8_t> banks = Rom().CartridgeBytes();
    for (const std::string& path : {dir_.Path("missing.nes"), dir_.path()}) {
        SCOPED_TRACE(path);
        recordedMessages.clear();
        S().Open(path);
        ASSERT_EQ(recordedMessages.size(), 1u);
        EXPECT_EQ(recordedMessages[0].first, "Error");
        const std::string& text = recordedMessages[0].second;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // text begins with the message and the path. The system's reason after them is checked
        // below the loop.
        EXPECT_EQ(text.rfind(std::string(kUnreadableFileText) + "\n\n" + path + "\n", 0), 0u) << text;
        EXPECT_EQ(text.find(kBadRomText), std::string::npos) << text;
        EXPECT_TRUE(S().Usable());
        EXPECT_EQ(S().Path(), dir_.Path("game.nes"));
        EXPECT_EQ(S().Level(), 1);
        EXPECT_TRUE(S().HasUnsavedEdits());
        EXPECT_TRUE(S().CanUndo());
        EXPECT_TRUE(Rom().CartridgeBytes() == banks);
    }
    // The loop clears the list on each pass, so entry 0 is the report for the folder, its last
    // path. The Open that follows adds entry 1.
    EXPECT_NE(recordedMessages[0].second.find("not a regular file"), std::string::npos);
    S().Open(dir_.Path("missing.nes"));
    EXPECT_NE(recordedMessages[1].second.find("\nNo such file or directory"), std::string::npos);

    // Without a cartridge open before there is still none.
    ResetCore(true);
    S().Open(dir_.Path("missing.nes"));
    EXPECT_FALSE(S().Usable());
    EXPECT_FALSE(S().SaveAs(dir_.Path("out.nes")));
    EXPECT_FALSE(fs::exists(dir_.Path("out.nes")));
}

TEST_F(CartridgeTest, SaveAsBeforeAnyOpenDoesNothing) {
    EXPECT_FALSE(S().SaveAs(dir_.Path("out.nes")));
    EXPECT_FALSE(fs::exists(dir_.Path("out.nes")));
    // Unlike a save that fails, a save with nothing open is refused without a box.
    EXPECT_TRUE(recordedMessages.empty());
}

TEST_F(CartridgeTest, OpenShowsTheFirstLevelAndSaveAsWritesTheSameCartridge) {
    CartridgeBuilder builder = SmallCartridge();
    ASSERT_TRUE(builder.Write(dir_.Path("game.nes"))) << builder.error;
    // A level other than 0 is set beforehand, so the 0 expected below must have been put there by
    // Open.
    St().level.level = 7;
    S().Open(dir_.Path("game.nes"));
    EXPECT_TRUE(recordedMessages.empty());
    EXPECT_TRUE(Doc().cart.usable);
    EXPECT_EQ(St().level.level, 0);

    EXPECT_TRUE(S().SaveAs(dir_.Path("copy.nes")));
    EXPECT_TRUE(recordedMessages.empty());
    // The comparison includes the first 16 bytes, so the builder has to write the same header as a
    // save does.
    EXPECT_EQ(ReadFileBytes(dir_.Path("copy.nes")), builder.FileBytes());
}

}  // namespace
