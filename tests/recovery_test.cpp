// The recovery journal (written from the document's steps, read back as untrusted input, replayed)
// and the history of saves.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/Recovery.h"
#include "rom/BpsPatch.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"

namespace {

using Banks = std::vector<std::vector<uint8_t>>;

// Gives each test a real cartridge file, opened in a session, and a separate folder for recovery
// state. Tests make their own journals on that folder, attach them to the document and then edit,
// save or undo through the session; opening the file again brings back the bytes in loaded_.
class RecoveryTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        const CartridgeBuilder demo = DemoCartridge();
        ASSERT_TRUE(demo.error.empty()) << demo.error;
        cart_ = dir_.Path("demo.nes");
        // The cartridge has to be on disk, since saving, reopening and the history work with the
        // file. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(demo.Write(cart_));
        S().Open(cart_);
        ASSERT_TRUE(Doc().cart.usable);
        loaded_ = Rom().banks;
    }

    // One step writing these bytes of bank 1 at 0x8000 + offset.
    void Edit(int level, std::vector<std::pair<unsigned, uint8_t>> writes) {
        // The writes between BeginStep and EndStep form one undo step, however many bytes they
        // change. The level given here is what EditedLevels and the history's levels are checked
        // against.
        Doc().BeginStep(level);
        for (auto [offset, value] : writes) Rom().WriteByte(1, 0x8000 + offset, value);
        Doc().EndStep();
    }

    // Lists what is in the recovery folder. With the error code, a folder that does not exist yet
    // gives an empty list instead of an exception, which the checks made before the first edit
    // rely on.
    std::vector<std::string> JournalFiles() const {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(state_.Path("recovery"), error))
            files.push_back(entry.path().string());
        return files;
    }

    TempDir dir_, state_;
    std::string cart_;
    // The banks as read from the file, kept as a copy so that later edits do not change it.
    Banks loaded_;
};

TEST_F(RecoveryTest, ReplayGivesTheBytesHeldAndTheStepsBack) {
    Banks held;
    {
        // The inner block ends the journal's life without Finish, while the document and the held
        // bytes live on for the comparison.
        RecoveryJournal journal(state_.path());
        journal.Attach(Doc());
        journal.Begin(cart_);
        EXPECT_TRUE(JournalFiles().empty()) << "a file opened and left has no journal";
        Edit(2, {{0x10, 0xAA}, {0x11, 0xBB}});
        Edit(3, {{0x10, 0xCC}});
        ASSERT_TRUE(S().Undo());
        Edit(4, {{0x20, 0x01}});  // drops the step undone
        Edit(4, {{0x21, 0x02}});
        ASSERT_TRUE(S().Undo());
        ASSERT_TRUE(S().Redo());
        ASSERT_TRUE(S().Undo());
        EXPECT_TRUE(journal.NeedsSync());
        EXPECT_TRUE(journal.Sync());
        EXPECT_FALSE(journal.Sync()) << "nothing new waits";
        // Level 3 is included although its only step was undone and then dropped.
        EXPECT_EQ(journal.EditedLevels(), (std::set<int>{2, 3, 4}));
        // At this point 0x10 and 0x11 hold 0xAA and 0xBB and 0x20 holds 0x01; the writes of 0xCC
        // and to 0x21 are undone.
        held = Rom().banks;
        // Leaving without Finish is what a killed editor does: the journal stays.
    }
    ASSERT_EQ(JournalFiles().size(), 1u);

    // Plays the part of the next start of the editor: a new journal object on the same state
    // folder.
    RecoveryJournal next(state_.path());
    const std::vector<FoundJournal> found = next.Orphans(cart_);
    ASSERT_EQ(found.size(), 1u);
    // Undo and redo are records of their own: four edits, three undos and one redo make eight.
    EXPECT_EQ(found[0].contents.records.size(), 8u);
    EXPECT_FALSE(found[0].contents.damagedTail);
    EXPECT_TRUE(next.Orphans(dir_.Path("other.nes")).empty());

    // Replay starts from the file's bytes, so the edits still in memory must go first.
    S().Open(cart_);
    ASSERT_EQ(Rom().banks, loaded_);
    std::string why;
    // Checked before replaying, because the records fit only where the bytes they expect are
    // present.
    ASSERT_TRUE(recovery::Applies(Rom(), found[0].contents.records, &why)) << why;
    recovery::Replay(Doc(), found[0].contents.records);
    EXPECT_EQ(Rom().banks, held);
    EXPECT_TRUE(S().HasUnsavedEdits());
    // The undone step is still there to redo, and undo leads back to the file's bytes.
    EXPECT_TRUE(S().CanRedo());
    // Runs until Undo returns false, that is, until no step is left.
    while (S().Undo()) {}
    EXPECT_EQ(Rom().banks, loaded_);
}

TEST_F(RecoveryTest, SaveAndFinishRemoveTheJournalAndHistoryKeepsEachVersion) {
    RecoveryJournal journal(state_.path());
    journal.Attach(Doc());
    journal.Begin(cart_);
    // Read before the first save, as the oldest state that the history has to give back.
    const std::vector<uint8_t> original = ReadFileBytes(cart_);
    Edit(5, {{0x30, 0x11}});
    ASSERT_EQ(JournalFiles().size(), 1u);
    ASSERT_TRUE(S().Save());
    const std::vector<uint8_t> first = ReadFileBytes(cart_);
    std::string error;
    // The order in each round is save, KeepVersion with the bytes before and after, Finish, then
    // Begin for the next edits. The second version then lists level 7 alone and not 5 as well.
    ASSERT_TRUE(journal.KeepVersion(cart_, original, first, error)) << error;
    journal.Finish();
    journal.Begin(cart_);
    EXPECT_TRUE(JournalFiles().empty());

    Edit(7, {{0x31, 0x22}, {0x32, 0x23}});
    ASSERT_TRUE(S().Save());
    const std::vector<uint8_t> second = ReadFileBytes(cart_);
    ASSERT_TRUE(journal.KeepVersion(cart_, first, second, error)) << error;
    journal.Finish();

    const auto versions = journal.History(cart_);
    // Newest first: entry 0 is the save with level 7 and entry 1 the one with level 5.
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].levels, std::vector<int>{7});
    EXPECT_EQ(versions[0].bytesChanged, 2u);
    EXPECT_EQ(versions[1].levels, std::vector<int>{5});
    std::vector<uint8_t> bytes;
    // A version stands for the bytes before its save and is reached backwards from the file's
    // present bytes: from second, entry 0 gives first and entry 1 gives original.
    ASSERT_TRUE(journal.VersionBytes(cart_, second, 0, bytes, error)) << error;
    EXPECT_EQ(bytes, first);
    ASSERT_TRUE(journal.VersionBytes(cart_, second, 1, bytes, error)) << error;
    EXPECT_EQ(bytes, original);
    // The patches are plain BPS: tamlo-patch can apply them by hand.
    BpsInfo info;
    EXPECT_TRUE(ReadBpsInfo(ReadFileBytes(versions[1].file), info, error)) << error;

    // A file changed by another program since: the chain refuses it rather than give wrong bytes.
    std::vector<uint8_t> changed = second;
    changed[100] ^= 1;
    EXPECT_FALSE(journal.VersionBytes(cart_, changed, 0, bytes, error));

    // Open as edits: the version's bytes as one undoable step.
    ASSERT_TRUE(BringBytesAsStep(Doc(), original, 0));
    EXPECT_EQ(Rom().banks, loaded_);
    EXPECT_TRUE(S().HasUnsavedEdits());
    ASSERT_TRUE(S().Undo());
    EXPECT_FALSE(S().HasUnsavedEdits());
    // Input of the wrong size is refused.
    EXPECT_FALSE(BringBytesAsStep(Doc(), std::vector<uint8_t>(100, 0), 0));
}

TEST_F(RecoveryTest, HistoryKeepsTheNewestHundredVersions) {
    RecoveryJournal journal(state_.path());
    std::vector<uint8_t> before(4096, 0), after(4096, 0);
    std::string error;
    // Save i sets byte i to i + 1, which is not zero, so no two versions are alike and the bytes
    // tell how many saves came before.
    for (int i = 0; i < 103; ++i) {
        after[size_t(i)] = uint8_t(i + 1);
        ASSERT_TRUE(journal.KeepVersion(cart_, before, after, error)) << error;
        before = after;
    }
    const auto versions = journal.History(cart_);
    ASSERT_EQ(versions.size(), 100u);
    std::vector<uint8_t> bytes;
    // Of 103 versions the oldest three are gone, so entry 99 is the state before the fourth save:
    // bytes 0 to 2 hold 1, 2 and 3, and the rest are 0.
    ASSERT_TRUE(journal.VersionBytes(cart_, after, 99, bytes, error)) << error;
    std::vector<uint8_t> expected(4096, 0);
    for (int i = 0; i < 3; ++i) expected[size_t(i)] = uint8_t(i + 1);
    EXPECT_EQ(bytes, expected);
}

TEST_F(RecoveryTest, ASecondEditorWritesAJournalOfItsOwn) {
    RecoveryJournal first(state_.path()), second(state_.path());
    // A second session with its own document on the same file, standing for another running
    // editor.
    EditorSession other;
    other.Open(cart_);
    first.Attach(Doc());
    first.Begin(cart_);
    second.Attach(other.document());
    second.Begin(cart_);
    Edit(1, {{0x40, 0x01}});
    // Written out because Edit works on the fixture's own document.
    other.document().BeginStep(1);
    other.document().cart.rom.WriteByte(1, 0x8041, 0x02);
    other.document().EndStep();
    EXPECT_EQ(JournalFiles().size(), 2u);
    EXPECT_NE(first.JournalPath(), second.JournalPath());
    // While both run, neither journal is offered.
    RecoveryJournal third(state_.path());
    EXPECT_TRUE(third.Orphans(cart_).empty());
    // Finish removes the journal of its own editor and leaves the other's file in place.
    first.Finish();
    EXPECT_EQ(JournalFiles().size(), 1u);
}

TEST_F(RecoveryTest, AStateFolderThatCannotBeWrittenTurnsRecoveryOffOnce) {
    // A file where the folder should be: true for the superuser too.
    WriteFileBytes(state_.Path("blocked"), {1});
    RecoveryJournal journal(state_.Path("blocked"));
    journal.Attach(Doc());
    journal.Begin(cart_);
    // Begin alone writes no file, so the first edit is where the journal meets the blocked folder.
    Edit(1, {{0x50, 0x05}});
    EXPECT_TRUE(journal.Off());
    // Taking the warning also clears it; the second edit must not raise it again.
    EXPECT_NE(journal.TakeWarning(), "");
    Edit(1, {{0x51, 0x06}});
    EXPECT_EQ(journal.TakeWarning(), "") << "said once";
    EXPECT_EQ(Rom().ReadByte(1, 0x8051), 0x06) << "editing goes on";
}

TEST_F(RecoveryTest, SetAsideKeepsTheJournalAndOnlyOldOnesGo) {
    {
        RecoveryJournal journal(state_.path());
        journal.Attach(Doc());
        journal.Begin(cart_);
        Edit(1, {{0x60, 0x07}});
    }
    RecoveryJournal next(state_.path());
    // Without a path, Orphans is not limited to one cartridge.
    auto found = next.Orphans();
    ASSERT_EQ(found.size(), 1u);
    std::string error;
    // Returns the journal's new place, or an empty string with the reason in error. From then on
    // Orphans no longer offers it.
    const std::string aside = next.SetAside(found[0].file, error);
    ASSERT_FALSE(aside.empty()) << error;
    EXPECT_TRUE(std::filesystem::exists(aside));
    EXPECT_TRUE(next.Orphans().empty());
    next.DropOldAside(14);
    EXPECT_TRUE(std::filesystem::exists(aside)) << "a fresh one stays";
    // Age is judged by the file's modification time, so setting it back 15 days passes the limit
    // of 14 without waiting.
    std::filesystem::last_write_time(aside, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 15));
    next.DropOldAside(14);
    EXPECT_FALSE(std::filesystem::exists(aside));
}

// --- The reader, on journals cut and damaged.

std::vector<recovery::Record> SampleRecords() {
    // A change holds the offset in the bank, the bank, the byte before and the byte after. Undo
    // and redo repeat the edit's changes in the same order, not swapped, and the last record shows
    // that a step may have no changes.
    return {{recovery::Kind::Edit, 3, 1000, {{0x10, 1, 0x00, 0x01}, {0x11, 1, 0x00, 0x02}}},
            {recovery::Kind::Undo, 3, 1001, {{0x10, 1, 0x00, 0x01}, {0x11, 1, 0x00, 0x02}}},
            {recovery::Kind::Redo, 3, 1002, {{0x10, 1, 0x00, 0x01}, {0x11, 1, 0x00, 0x02}}},
            {recovery::Kind::Edit, 9, 1003, {}}};
}

TEST(RecoveryReader, ACutJournalGivesExactlyTheWholeRecordsBeforeTheCut) {
    const recovery::Header header{"/tmp/x.nes", 262160, 0x12345678, 999};
    std::vector<uint8_t> bytes = recovery::EncodeHeader(header);
    const size_t headerEnd = bytes.size();
    std::vector<size_t> ends;
    for (const recovery::Record& record : SampleRecords()) {
        const std::vector<uint8_t> encoded = recovery::EncodeRecord(record);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
        // Where each record ends, the only cuts besides the header's end that leave a clean
        // journal.
        ends.push_back(bytes.size());
    }
    // Tries each length from nothing to the full journal, both included.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        recovery::Contents contents;
        std::string error;
        const bool read = recovery::ReadJournal(std::span(bytes).first(cut), contents, error);
        if (cut < headerEnd) {
            EXPECT_FALSE(read) << cut;
            continue;
        }
        ASSERT_TRUE(read) << cut << ": " << error;
        // Counts the ends at or before the cut. A cut exactly on an end counts that record as
        // whole; one byte less and it is lost.
        const size_t whole = size_t(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
        ASSERT_EQ(contents.records.size(), whole) << cut;
        EXPECT_EQ(contents.damagedTail, cut != headerEnd && std::find(ends.begin(), ends.end(), cut) == ends.end()) << cut;
        EXPECT_EQ(contents.header.path, header.path);
        EXPECT_EQ(contents.header.fileCrc, header.fileCrc);
        for (size_t i = 0; i < whole; ++i) {
            EXPECT_EQ(contents.records[i].kind, SampleRecords()[i].kind);
            EXPECT_EQ(contents.records[i].changes.size(), SampleRecords()[i].changes.size());
        }
    }
}

TEST(RecoveryReader, ADamagedRecordAndAllAfterItAreSkipped) {
    const std::vector<uint8_t> header = recovery::EncodeHeader({"/a.nes", 1, 2, 3});
    const auto records = SampleRecords();
    const std::vector<uint8_t> first = recovery::EncodeRecord(records[0]);
    struct Case {
        const char* what;
        // Works on the encoded bytes: a four-byte length, low byte first, then the body, then a
        // four-byte checksum over both.
        std::function<void(std::vector<uint8_t>&)> damage;  // of the second record's bytes
    };
    const std::vector<Case> cases = {
        {"a byte of its body flipped", [](auto& r) { r[10] ^= 0x40; }},
        {"its checksum wrong", [](auto& r) { r.back() ^= 1; }},
        {"a huge length", [](auto& r) { r[0] = r[1] = r[2] = r[3] = 0xFF; }},
        {"a length past the end", [](auto& r) { r[0] += 1; }},
        {"an unknown kind, checksum right",
         [](auto& r) {
             // Encoded by the real writer, so length and checksum are right and the reader has to
             // reject the kind itself.
             recovery::Record bad{recovery::Kind(7), 0, 0, {}};
             r = recovery::EncodeRecord(bad);
         }},
        {"a change cut in half, checksum right",
         [](auto& r) {
             // Built by hand, as the body ends in two bytes that are too few for a change. The
             // checksum is computed afterwards over length and body, so it cannot be what gives
             // the record away.
             std::vector<uint8_t> body = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9};
             r = {uint8_t(body.size()), 0, 0, 0};
             r.insert(r.end(), body.begin(), body.end());
             const uint32_t crc = BpsCrc32(r.data(), r.size());
             for (int i = 0; i < 4; ++i) r.push_back(uint8_t(crc >> (8 * i)));
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> second = recovery::EncodeRecord(records[1]);
        c.damage(second);
        std::vector<uint8_t> bytes = header;
        bytes.insert(bytes.end(), first.begin(), first.end());
        bytes.insert(bytes.end(), second.begin(), second.end());
        const std::vector<uint8_t> third = recovery::EncodeRecord(records[2]);
        bytes.insert(bytes.end(), third.begin(), third.end());  // whole, but after the damage
        recovery::Contents contents;
        std::string error;
        ASSERT_TRUE(recovery::ReadJournal(bytes, contents, error)) << c.what;
        // Just the first record counts. The reader does not look for the next good record, since
        // later steps build on the bytes of the lost one.
        EXPECT_EQ(contents.records.size(), 1u) << c.what;
        EXPECT_TRUE(contents.damagedTail) << c.what;
    }
    // A damaged header: nothing is read at all.
    std::vector<uint8_t> bad = header;
    bad[12] ^= 1;
    recovery::Contents contents;
    std::string error;
    EXPECT_FALSE(recovery::ReadJournal(bad, contents, error));
    // Input too short to hold a header is refused in the same way.
    EXPECT_FALSE(recovery::ReadJournal(std::vector<uint8_t>{'T', 'A'}, contents, error));
}

TEST_F(RecoveryTest, EditsAreAppliedOnlyWhereEveryByteHoldsWhatTheyExpect) {
    // The second edit expects the 0x77 that the first one writes, not the byte in the ROM, so the
    // check has to follow the records in order. The undo expects 0x78 and leads back to 0x77.
    const std::vector<recovery::Record> records = {
        {recovery::Kind::Edit, 1, 0, {{0x10, 1, Rom().banks[1][0x10], 0x77}}},
        {recovery::Kind::Edit, 1, 0, {{0x10, 1, 0x77, 0x78}}},
        {recovery::Kind::Undo, 1, 0, {{0x10, 1, 0x77, 0x78}}},
    };
    std::string why;
    EXPECT_TRUE(recovery::Applies(Rom(), records, &why)) << why;
    // The file changed elsewhere (a wrong hash): the edits still fit.
    Rom().banks[2][5] ^= 0xFF;
    // Passing a second time with the same records also shows that the check leaves the ROM's bytes
    // as they were.
    EXPECT_TRUE(recovery::Applies(Rom(), records, &why)) << why;
    // ...but not where they change bytes.
    Rom().banks[1][0x10] ^= 0xFF;
    EXPECT_FALSE(recovery::Applies(Rom(), records, &why));
    // The message names the record that does not fit, counting from 1.
    EXPECT_NE(why.find("zmiana 1"), std::string::npos) << why;
    // A bank number or an offset outside the cartridge must give a refusal, not a read past the
    // end of the banks.
    const std::vector<recovery::Record> outside = {{recovery::Kind::Edit, 1, 0, {{0x10, 200, 0, 1}}}};
    EXPECT_FALSE(recovery::Applies(Rom(), outside, &why));
    const std::vector<recovery::Record> beyond = {{recovery::Kind::Edit, 1, 0, {{0xFFFF, 1, 0, 1}}}};
    EXPECT_FALSE(recovery::Applies(Rom(), beyond, &why));
}

}  // namespace
