// Save over the open file with its backup, the names Save as refuses, the window's title, the
// status fields, the silent keys without a cartridge, and the edit that brings its cell into view.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "level/LevelView.h"
#include "rom/Cartridge.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"

namespace fs = std::filesystem;

namespace {

class SaveTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(original_.error.empty()) << original_.error;
        ASSERT_TRUE(original_.Write(path_)) << original_.error;
        S().Open(path_);
        ASSERT_TRUE(S().Usable());
    }

    // Puts square `square` into cell (x, 0) of the level shown, as a click on the map and the picker would.
    void PutSquare(int x, int square) {
        St().level.selectedX = x;
        St().level.selectedY = 0;
        St().picker.SetSelected(square);
        S().PickerClick(-1, -1);
    }

    TempDir dir_;
    const std::string path_ = dir_.Path("game.nes");
    const std::string backup_ = dir_.Path("game.nes.bak");
    CartridgeBuilder original_ = SmallCartridge(40);
};

TEST_F(SaveTest, FirstSaveKeepsTheFileAsItWasAndLaterSavesDoNot) {
    WriteFileBytes(backup_, {1, 2, 3});  // an older backup is replaced
    const std::vector<uint8_t> before = ReadFileBytes(path_);

    PutSquare(1, 3);
    ASSERT_TRUE(S().HasUnsavedEdits());
    ASSERT_TRUE(S().Save());
    EXPECT_FALSE(S().HasUnsavedEdits());
    EXPECT_EQ(ReadFileBytes(backup_), before);
    const std::vector<uint8_t> first = Rom().CartridgeBytes();
    EXPECT_EQ(ReadFileBytes(path_), first);
    EXPECT_EQ(S().Status().notice, "Zapisano: " + path_ + " (poprzednia wersja: game.nes.bak)");

    PutSquare(2, 4);
    ASSERT_TRUE(S().Save());
    EXPECT_EQ(ReadFileBytes(backup_), before) << "the backup holds the file as it was before this session";
    EXPECT_EQ(ReadFileBytes(path_), Rom().CartridgeBytes());
    EXPECT_EQ(S().Status().notice, "Zapisano: " + path_);
    EXPECT_TRUE(recordedMessages.empty());
}

TEST_F(SaveTest, SaveWritesWhereSaveAsWroteLast) {
    const std::string other = dir_.Path("copy.nes");
    ASSERT_TRUE(S().SaveAs(other));
    EXPECT_EQ(S().Path(), other);
    EXPECT_EQ(S().Status().notice, "Zapisano: " + other);
    PutSquare(1, 5);
    ASSERT_TRUE(S().Save());
    EXPECT_EQ(ReadFileBytes(other), Rom().CartridgeBytes());
    EXPECT_EQ(ReadFileBytes(path_), original_.FileBytes()) << "the file opened first is left alone";
    EXPECT_FALSE(fs::exists(backup_));
}

TEST_F(SaveTest, ABackupThatCannotBeMadeStopsTheSave) {
    fs::create_directory(backup_);  // nothing can replace a folder
    PutSquare(1, 3);
    EXPECT_FALSE(S().Save());
    EXPECT_EQ(ReadFileBytes(path_), original_.FileBytes());
    EXPECT_TRUE(S().HasUnsavedEdits());
    ASSERT_EQ(recordedMessages.size(), 1u);
    EXPECT_EQ(recordedMessages[0].first, "Error");
    EXPECT_EQ(recordedMessages[0].second,
              "Nie udało się zachować poprzedniej wersji pliku; plik nie został zmieniony.\n" + backup_ +
                  "\nIs a directory");

    // Once the way is clear the next Save makes the backup after all.
    fs::remove(backup_);
    ASSERT_TRUE(S().Save());
    EXPECT_EQ(ReadFileBytes(backup_), original_.FileBytes());
}

TEST_F(SaveTest, AFileGoneSinceOpenIsWrittenWithoutBackup) {
    fs::remove(path_);
    PutSquare(1, 3);
    ASSERT_TRUE(S().Save());
    EXPECT_EQ(ReadFileBytes(path_), Rom().CartridgeBytes());
    EXPECT_FALSE(fs::exists(backup_));
}

TEST_F(SaveTest, NothingToSaveWithoutAFileOrAUsableCartridge) {
    const auto folder = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
        return names;
    };
    ResetCore(true);
    S().Open(dir_.Path("missing.nes"));  // a failed Open as the first leaves no file to save to
    recordedMessages.clear();
    EXPECT_EQ(S().Path(), "");
    EXPECT_FALSE(S().Save());

    S().OpenBytes(original_.FileBytes());
    EXPECT_EQ(S().Path(), "");
    EXPECT_FALSE(S().Save());
    EXPECT_EQ(folder(), std::vector<std::string>{"game.nes"});
    EXPECT_TRUE(recordedMessages.empty());
}

TEST_F(SaveTest, SaveAsRefusesANameWithAWildcard) {
    for (const std::string name : {"*.nes", "level?.nes", "*"}) {
        SCOPED_TRACE(name);
        recordedMessages.clear();
        EXPECT_FALSE(S().SaveAs(dir_.Path(name)));
        ASSERT_EQ(recordedMessages.size(), 1u);
        EXPECT_EQ(recordedMessages[0].first, kWildcardNameCaption);
        EXPECT_EQ(S().Path(), path_);
    }
    EXPECT_EQ(fs::directory_iterator(dir_.path())->path(), path_);
    // A folder may hold the characters; only the name is a pattern.
    fs::create_directory(dir_.Path("a*b"));
    EXPECT_TRUE(S().SaveAs(dir_.Path("a*b/copy.nes")));
}

// ".nes" can make a name the system refuses as too long: that is no existing file to ask about,
// and the save says why, changing nothing.
TEST_F(SaveTest, ANameTooLongForTheSystemIsNoFileAndItsSaveSaysWhy) {
    const std::string typed = dir_.Path(std::string(252, 'n'));
    bool replacesOther = true;
    const std::string target = SaveAsPath(typed, replacesOther);
    EXPECT_EQ(target, typed + ".nes");
    EXPECT_FALSE(replacesOther);
    recordedMessages.clear();
    EXPECT_FALSE(S().SaveAs(target));
    ASSERT_EQ(recordedMessages.size(), 1u);
    EXPECT_EQ(recordedMessages[0].second, std::string(kSaveFailedText) + "\n" + std::strerror(ENAMETOOLONG));
    EXPECT_EQ(fs::directory_iterator(dir_.path())->path(), path_);
}

TEST(ShortenLinesTest, LongLinesAreCutInTheMiddleByCharacters) {
    const std::string polish = "zażółć gęślą jaźń";  // 17 characters, 26 bytes
    const struct {
        std::string text;
        size_t max;
        std::string shortened;
    } cases[] = {
        {"abcdefghij", 10, "abcdefghij"},
        {"abcdefghijk", 10, "abcd…ghijk"},
        {"short\n" + std::string(20, 'x') + "\nend", 9, "short\nxxxx…xxxx\nend"},
        {polish, 7, "zaż…aźń"},
        {polish, 17, polish},
        {"", 5, ""},
        {"\n\n", 5, "\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortenLines(c.text, c.max), c.shortened) << c.text;
    // A 256-byte name fits in a box line, as a box must fit on the screen.
    const std::string name = std::string(4000, 'n') + ".nes";
    EXPECT_EQ(ShortenLines(name).size(), kBoxLineChars - 1 + std::string("…").size());
}

TEST(WindowTitleTest, NamesTheFileAndMarksUnsavedEdits) {
    const struct {
        const char* path;
        bool unsaved;
        const char* title;
    } cases[] = {
        {"", false, "TamloEdit"},
        {"", true, "TamloEdit"},
        {"/home/u/carts/game.nes", false, "TamloEdit - game.nes"},
        {"/home/u/carts/game.nes", true, "TamloEdit - *game.nes"},
        {"plain", false, "TamloEdit - plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowTitle("TamloEdit", c.path, c.unsaved), c.title) << c.path;
}

TEST_F(SaveTest, StatusFieldsNameTheLevelWithItsRange) {
    EditorSession::StatusFields fields = S().Status();
    EXPECT_EQ(fields.level, "Plansza 0 (0-49)");
    EXPECT_EQ(fields.unsaved, "");
    PutSquare(1, 3);
    fields = S().Status();
    EXPECT_EQ(fields.notice, "Wpisano kwadrat 3 w pole 1, 0");
    EXPECT_EQ(fields.unsaved, "niezapisane zmiany");
    S().StepLevel(1);
    EXPECT_EQ(S().Status().notice, "") << "a notice is about the level it was made on";
}

TEST_F(SaveTest, LevelKeysDoNothingWithoutAUsableCartridge) {
    ResetCore(true);
    S().Open(dir_.Path("missing.nes"));
    ASSERT_EQ(recordedMessages.size(), 1u);
    for (int direction : {1, -1}) S().StepLevel(direction);
    for (int delta : {-50, 50, -10, 10}) S().JumpLevel(delta);
    EXPECT_EQ(recordedMessages.size(), 1u);
    EXPECT_EQ(S().Level(), 0);
}

TEST_F(SaveTest, ASquareWrittenOutOfSightBringsItsCellIntoView) {
    Widget& map = *Widgets().Find(kMapWidget);
    ASSERT_EQ(map.contentWidth, 40 * 32);
    // Cell 30 lies right of the view, cell 2 left of it after scrolling to the end.
    const struct {
        int scrollBefore, cell, scrollAfter;
    } cases[] = {
        {0, 30, 31 * 32 - map.viewWidth},
        {map.contentWidth - map.viewWidth, 2, 64},
        {0, 5, 0},                 // already in view: nothing moves
        {0, 11, 12 * 32 - map.viewWidth},  // partly in view: shown whole
        {0, 39, map.contentWidth - map.viewWidth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        map.scrollX = c.scrollBefore;
        PutSquare(c.cell, 7);
        EXPECT_EQ(map.scrollX, c.scrollAfter);
        EXPECT_EQ(S().Status().notice, "Wpisano kwadrat 7 w pole " + std::to_string(c.cell) + ", 0");
    }
}

}  // namespace
