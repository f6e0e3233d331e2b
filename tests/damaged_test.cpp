// Damaged cartridges: one report each, the banks kept, no drawing and no saving until a good Open.
#include <algorithm>
#include <filesystem>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tests/support/TestSupport.h"
#include "tools/DamagedCartridges.h"

namespace {

// A damaged cartridge goes into the session, by Open, as plain bytes or by stepping to a bad
// level, and the tests watch what is left afterwards. For a damaged file or object run, the test
// takes the expected banks from the input itself and hands them to ExpectDamagedState, which
// draws, tries to save and then opens a good cartridge in the same session. Reports are counted
// through recordedMessages, so a test that goes through several cartridges must start each one
// with that list empty.
class DamagedTest : public CoreTest {
protected:
    // Joins the banks in order, so the result can be compared directly with a cartridge file's
    // bytes after its 16-byte header.
    std::vector<uint8_t> BankBytes() {
        std::vector<uint8_t> bytes;
        for (const auto& bank : Rom().banks) bytes.insert(bytes.end(), bank.begin(), bank.end());
        return bytes;
    }

    bool ScreenIsBlack() {
        // all_of is also true for an empty vector; the later check that a good cartridge is not
        // black rules that out.
        const std::vector<uint8_t> pixels = SurfaceBytes(Screen());
        return std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == 0; });
    }

    // After the one report (the damage text, then for an Open the file and the reason): nothing
    // drawn, nothing saved, and a good cartridge opens normally.
    void ExpectDamagedState(const std::vector<uint8_t>& banksBefore, const std::string& path = {},
                            const std::string& reason = {}) {
        EXPECT_EQ(recordedMessages.size(), 1u);
        // The index [0] below needs at least one message, so this check stops the helper, while a
        // wrong count above lets the remaining checks run.
        ASSERT_FALSE(recordedMessages.empty());
        EXPECT_EQ(recordedMessages[0].first, "Error");
        EXPECT_EQ(recordedMessages[0].second,
                  path.empty() ? std::string(kBadRomText) : std::string(kBadRomText) + "\n\n" + path + "\n" + reason);
        EXPECT_FALSE(Doc().cart.usable);
        EXPECT_EQ(BankBytes(), banksBefore);

        S().DrawFrame();
        // The second frame would show a report that is repeated with every drawing; the count
        // below must still be one.
        S().DrawFrame();
        EXPECT_TRUE(ScreenIsBlack());
        EXPECT_EQ(recordedMessages.size(), 1u);

        EXPECT_FALSE(S().SaveAs(dir_.Path("saved.nes")));
        EXPECT_FALSE(std::filesystem::exists(dir_.Path("saved.nes")));

        const CartridgeBuilder good = SmallCartridge();
        ASSERT_TRUE(good.error.empty()) << good.error;
        ASSERT_TRUE(good.Write(dir_.Path("good.nes")));
        S().Open(dir_.Path("good.nes"));
        EXPECT_TRUE(Doc().cart.usable);
        S().DrawFrame();
        EXPECT_FALSE(ScreenIsBlack());
        EXPECT_EQ(recordedMessages.size(), 1u);
        EXPECT_TRUE(S().SaveAs(dir_.Path("saved.nes")));
        // With no edit made, saving gives back the built file byte for byte, header included.
        EXPECT_EQ(ReadFileBytes(dir_.Path("saved.nes")), good.FileBytes());
    }

    TempDir dir_;
};

TEST_F(DamagedTest, EachDamageIsReportedOnceAndStopsDrawingAndSaving) {
    for (const DamagedCartridge& damaged : DamagedCartridges()) {
        SCOPED_TRACE(damaged.name);
        // Each round needs an empty message list, or the second cartridge's report would make the
        // count two.
        ResetCore(true);
        ASSERT_EQ(damaged.file.size(), size_t(kCartridgeFileSize));
        const std::string path = dir_.Path(damaged.name + ".nes");
        WriteFileBytes(path, damaged.file);

        // Every damage of the first level, its objects included, is found by the Open itself.
        S().Open(path);
        EXPECT_EQ(recordedMessages.size(), 1u);
        // The refused file does not become the session's path, so a plain Save has no damaged file
        // to write over.
        EXPECT_EQ(S().Path(), "");
        const std::vector<uint8_t> banks(damaged.file.begin() + 16, damaged.file.end());
        ExpectDamagedState(banks, path, "not a Tamlo cartridge: " + damaged.reason);
        // ExpectDamagedState ends by saving a good cartridge under this name, and the next round
        // expects the name to be free.
        std::filesystem::remove(dir_.Path("saved.nes"));
    }
}

TEST_F(DamagedTest, APressOnALongObjectRunIsReportedOnce) {
    for (const DamagedCartridge& damaged : DamagedCartridges()) {
        // The one wanted case ends in the return below, so a renamed or dropped case reaches FAIL
        // instead of passing unseen.
        if (damaged.name != "object-run-35-entries") continue;
        // Taken in without the Open's check, as a front end that loads levels itself would.
        S().OpenBytes(damaged.file);
        ASSERT_TRUE(recordedMessages.empty());
        // A press on empty map walks the whole run before handing the press on.
        EXPECT_EQ(S().MapClick(5, 180), 1);
        // No path is given because the cartridge came in as bytes: the report is then the damage
        // text alone.
        ExpectDamagedState(std::vector<uint8_t>(damaged.file.begin() + 16, damaged.file.end()));
        return;
    }
    FAIL() << "no long object run among the damaged cartridges";
}

TEST_F(DamagedTest, AnUnreadableFileIsNoDamageAndKeepsTheCartridgeBefore) {
    const CartridgeBuilder good = SmallCartridge(20);
    ASSERT_TRUE(good.Write(dir_.Path("before.nes")));
    S().Open(dir_.Path("before.nes"));
    ASSERT_TRUE(Doc().cart.usable);
    const std::vector<uint8_t> banks = BankBytes();

    const std::pair<std::string, std::string> failures[] = {{dir_.Path("missing.nes"), "No such file or directory"},
                                                           {dir_.path(), "not a regular file"}};
    for (const auto& [path, reason] : failures) {
        SCOPED_TRACE(path);
        recordedMessages.clear();
        S().Open(path);
        ASSERT_EQ(recordedMessages.size(), 1u);
        EXPECT_EQ(recordedMessages[0].second, std::string(kUnreadableFileText) + "\n\n" + path + "\n" + reason);
        EXPECT_TRUE(Doc().cart.usable);
        EXPECT_EQ(BankBytes(), banks);
        S().DrawFrame();
        EXPECT_FALSE(ScreenIsBlack());
        EXPECT_TRUE(S().SaveAs(dir_.Path("saved.nes")));
    }
}

// Edits made before a damaged level is met stay savable (the damage was in the file already);
// without edits the damage stops saving as at an Open.
TEST_F(DamagedTest, EditsMadeBeforeADamagedLevelCanStillBeSaved) {
    LevelSpec damagedLevel = SmallLevel(12);
    // Level 1 differs from level 0 only in this name of 61 bytes, so the name is what damages it.
    damagedLevel.name = std::vector<uint8_t>(60, 'a');
    damagedLevel.name.push_back(0xFF);
    CartridgeBuilder builder;
    // The damage sits in level 1 while Open shows level 0, which is why the cartridge still counts
    // as usable after Open.
    ASSERT_TRUE(builder.AddLevel(0, SmallLevel(12)) && builder.AddLevel(1, damagedLevel) && builder.Finish())
        << builder.error;
    const std::string path = dir_.Path("cart.nes");
    ASSERT_TRUE(builder.Write(path));

    for (const int edits : {0, 2}) {
        SCOPED_TRACE(std::to_string(edits) + " edits");
        recordedMessages.clear();
        S().Open(path);
        ASSERT_TRUE(S().Usable());
        for (int x = 0; x < edits; ++x) {
            // A new column for each edit, so two edits change two different cells; with 0 edits
            // the banks stay as opened.
            St().level.selectedX = x;
            St().picker.SetSelected(3);
            S().PickerClick(-1, -1);
        }
        // Taken before the step to the damaged level, as the saved file must hold the edits
        // exactly as they stood then.
        const std::vector<uint8_t> edited = BankBytes();
        S().StepLevel(1);
        ASSERT_FALSE(S().Usable());
        EXPECT_EQ(recordedMessages.size(), 1u);
        S().StepLevel(-1);
        EXPECT_FALSE(S().Usable()) << "the keys do nothing after the damage";

        const std::string saved = dir_.Path("saved.nes");
        std::filesystem::remove(saved);
        EXPECT_EQ(S().HasUnsavedEdits(), edits > 0);
        EXPECT_EQ(S().SaveAs(saved), edits > 0);
        if (edits == 0) {
            EXPECT_FALSE(std::filesystem::exists(saved));
            EXPECT_FALSE(S().Save());
            continue;
        }
        const std::vector<uint8_t> file = ReadFileBytes(saved);
        ASSERT_EQ(file.size(), size_t(kCartridgeFileSize));
        // std::equal takes its length from the edited banks alone, so the size check above has to
        // come first to keep the read within the file.
        EXPECT_TRUE(std::equal(edited.begin(), edited.end(), file.begin() + 16)) << "the banks as edited";
        EXPECT_FALSE(S().HasUnsavedEdits());
        EXPECT_EQ(recordedMessages.size(), 1u) << "no box but the damage report";
    }
}

}  // namespace
