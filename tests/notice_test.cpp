// Change notices: every byte written into the cartridge is announced, and the view repaints what
// shows it, by edits, undo and redo alike.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/EditorSession.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"

namespace {

class NoticeTest : public CoreTest {
protected:
    static constexpr int kLevel = 1;

    void SetUp() override {
        CoreTest::SetUp();
        const CartridgeBuilder demo = DemoCartridge();
        ASSERT_TRUE(demo.error.empty()) << demo.error;
        S().OpenBytes(demo.FileBytes());
        S().ShowLevel(kLevel);
        ASSERT_TRUE(S().Usable());
    }

    // Both widgets' pictures (base and display window) of a view.
    static std::vector<uint8_t> PicturesOf(LevelView& view) {
        std::vector<uint8_t> bytes;
        for (const char* name : {"Level", "SquaresList"}) {
            Widget* w = view.widgets.Find(name);
            w->SyncWindow();
            for (SDL_Surface* s : {w->baseSurface.get(), w->displaySurface.get()}) {
                const std::vector<uint8_t> b = SurfaceBytes(s);
                bytes.insert(bytes.end(), b.begin(), b.end());
            }
        }
        return bytes;
    }
    std::vector<uint8_t> Pictures() { return PicturesOf(View()); }

    // What a session that opens the cartridge's bytes as they are now shows of the level, reached
    // as this one was.
    std::vector<uint8_t> FreshPictures() {
        EditorSession fresh;
        fresh.OpenBytes(Rom().CartridgeBytes());
        fresh.ShowLevel(kLevel);
        return PicturesOf(fresh.view());
    }

    const LevelHeader& Header() { return St().level.header; }
};

TEST_F(NoticeTest, EveryWriteRepaintsWhatShowsTheByteAndUndoAndRedoDoTheSame) {
    struct Case {
        const char* name;
        std::function<void()> write;
        bool shown;  // the byte is shown by the level's widgets
    };
    const Case cases[] = {
        {"a map cell", [this] {
             const unsigned cell = unsigned(Header().mapAddress) + 3;
             Rom().WriteByte(Header().mapBank, cell, uint8_t(Rom().ReadByte(Header().mapBank, cell) ^ 1));
         }, true},
        {"a tile of a square the map holds", [this] {
             const int square = Rom().ReadByte(Header().mapBank, unsigned(Header().mapAddress));
             const unsigned at = unsigned(Header().squaresAddress) + 17u * unsigned(square) + 5;
             Rom().WriteByte(Header().squaresBank, at, uint8_t(Rom().ReadByte(Header().squaresBank, at) + 1));
         }, true},
        {"the sub-palettes of a square the map holds", [this] {
             // A square of the bottom row: ground, drawn in more than the shared colour.
             const unsigned cell = unsigned(Header().mapAddress) + 5u * unsigned(Header().width) + 3;
             const int square = Rom().ReadByte(Header().mapBank, cell);
             const unsigned at = unsigned(Header().squaresAddress) + 17u * unsigned(square) + 16;
             Rom().WriteByte(Header().squaresBank, at, uint8_t(Rom().ReadByte(Header().squaresBank, at) ^ 0x5A));
         }, true},
        {"a square in the picker that no cell holds", [this] {
             const unsigned at = unsigned(Header().squaresAddress) + 17u * 99 + 2;
             Rom().WriteByte(Header().squaresBank, at, uint8_t(Rom().ReadByte(Header().squaresBank, at) + 3));
         }, true},
        {"a colour of the level's palette", [this] {
             const unsigned at = unsigned(Header().paletteAddress) + 5;
             Rom().WriteByte(Header().paletteBank, at, uint8_t(Rom().ReadByte(Header().paletteBank, at) ^ 0x11));
         }, true},
        {"the shared colour of the level's palette", [this] {
             const unsigned at = unsigned(Header().paletteAddress) + 3;
             Rom().WriteByte(Header().paletteBank, at, 0x30);
         }, true},
        {"a byte the level does not show", [this] { Rom().WriteByte(0, 0x8123, 0x77); }, false},
        {"a byte just before the palette colours", [this] {
             Rom().WriteByte(Header().paletteBank, unsigned(Header().paletteAddress) + 2, 0x21);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::vector<uint8_t> before = Pictures();
        Widgets().Compose(St().pointer);
        c.write();
        ASSERT_TRUE(S().CanUndo()) << "the write made no edit step";
        EXPECT_TRUE(Pictures() == FreshPictures()) << "the change was not repainted";
        EXPECT_EQ(Pictures() != before, c.shown);
        if (!c.shown) {
            for (const Widget& w : Widgets().widgets) EXPECT_TRUE(w.drawnSinceCompose.Empty()) << w.name << " was painted";
        }
        ASSERT_TRUE(S().Undo());
        EXPECT_TRUE(Pictures() == before) << "undo did not repaint";
        EXPECT_TRUE(Pictures() == FreshPictures());
        ASSERT_TRUE(S().Redo());
        EXPECT_TRUE(Pictures() == FreshPictures()) << "redo did not repaint";
    }
}

// Runs written together (a fill's cells, a block's rows): one Range notice for the bytes that
// changed, and the views repaint what shows them as they do for single bytes.
TEST_F(NoticeTest, ARunIsAnnouncedAsOneRangeAndRepaintedAsItsBytesAre) {
    struct Case {
        const char* name;
        int bank;
        unsigned address;
        std::vector<uint8_t> values;  // xor-ed into what the bytes hold
        size_t from, length;          // the bytes that change, within the run
        bool shown;
    };
    const unsigned map = unsigned(Header().mapAddress), squares = unsigned(Header().squaresAddress);
    const unsigned palette = unsigned(Header().paletteAddress);
    const int square = Rom().ReadByte(Header().mapBank, map);
    const Case cases[] = {
        {"more than a row of map cells", Header().mapBank, map + 2,
         std::vector<uint8_t>(size_t(Header().width) + 8, 1), 0, size_t(Header().width) + 8, true},
        {"map cells whose ends keep their values", Header().mapBank, map + 4, {0, 0, 3, 1, 2, 0}, 2, 3, true},
        {"the last cells of the map and the bytes after it", Header().mapBank,
         map + unsigned(Header().width * Header().height) - 3, {1, 1, 1, 1, 1, 1}, 0, 6, true},
        {"a square's whole definition and the next one's first tile", Header().squaresBank,
         squares + 17u * unsigned(square), std::vector<uint8_t>(18, 0x41), 0, 18, true},
        {"the palette's colours and the byte before them", Header().paletteBank, palette + 2, std::vector<uint8_t>(6, 0x10), 0, 6, true},
        {"bytes the level does not show", 0, 0x8120, {1, 2, 3}, 0, 3, false},
        {"bytes written their own values", Header().mapBank, map, {0, 0, 0}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<DocumentNotice> heard;
        Document::Subscription listening = Doc().Listen([&](const DocumentNotice& n) { heard.push_back(n); });
        const std::vector<uint8_t> before = Pictures();
        const auto banksBefore = Rom().banks;
        Widgets().Compose(St().pointer);
        std::vector<uint8_t> values(c.values.size());
        for (size_t i = 0; i < values.size(); ++i) values[i] = uint8_t(Rom().ReadByte(c.bank, c.address + unsigned(i)) ^ c.values[i]);
        Rom().WriteBytes(c.bank, c.address, values.data(), values.size());
        for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(Rom().ReadByte(c.bank, c.address + unsigned(i)), values[i]);
        if (c.length == 0) {
            EXPECT_TRUE(heard.empty());
            EXPECT_FALSE(S().CanUndo()) << "bytes that kept their values made a step";
            continue;
        }
        size_t bank, offset;
        ASSERT_TRUE(Rom().Locate(c.bank, c.address + unsigned(c.from), bank, offset));
        ASSERT_EQ(heard.size(), 2u) << "one range, then the new step";
        EXPECT_EQ(heard[0].kind, DocumentNotice::Kind::Range);
        EXPECT_EQ(heard[0].bank, bank);
        EXPECT_EQ(heard[0].offset, offset);
        EXPECT_EQ(heard[0].length, c.length);
        EXPECT_EQ(heard[1].kind, DocumentNotice::Kind::Steps);
        ASSERT_TRUE(S().CanUndo()) << "the write made no edit step";
        EXPECT_EQ(Doc().journal.UndoStep().changes.size(), size_t(std::count_if(c.values.begin(), c.values.end(), [](uint8_t v) { return v != 0; })));
        EXPECT_TRUE(Pictures() == FreshPictures()) << "the change was not repainted";
        EXPECT_EQ(Pictures() != before, c.shown);
        if (!c.shown) {
            for (const Widget& w : Widgets().widgets) EXPECT_TRUE(w.drawnSinceCompose.Empty()) << w.name << " was painted";
        }
        heard.clear();
        ASSERT_TRUE(S().Undo());
        EXPECT_TRUE(Rom().banks == banksBefore);
        EXPECT_TRUE(Pictures() == before) << "undo did not repaint";
        ASSERT_TRUE(S().Redo());
        EXPECT_TRUE(Pictures() == FreshPictures()) << "redo did not repaint";
        // Undo and redo announce the step's neighbouring bytes as ranges too.
        const size_t ranges = size_t(std::count_if(heard.begin(), heard.end(), [](const DocumentNotice& n) { return n.kind == DocumentNotice::Kind::Range; }));
        EXPECT_GE(ranges, 2u);
    }
}

TEST_F(NoticeTest, ListenersHearEveryChangedByteOnceWithItsBank) {
    std::vector<std::pair<size_t, size_t>> heard;
    std::string kinds;  // the batch brackets and step notices, as [ ] and s
    Document::Subscription listening = Doc().Listen([&](const DocumentNotice& n) {
        switch (n.kind) {
        case DocumentNotice::Kind::Byte: heard.emplace_back(n.bank, n.offset); break;
        case DocumentNotice::Kind::Range:
            for (size_t i = 0; i < n.length; ++i) heard.emplace_back(n.bank, n.offset + i);
            break;
        case DocumentNotice::Kind::BatchBegin: kinds += '['; break;
        case DocumentNotice::Kind::BatchEnd: kinds += ']'; break;
        case DocumentNotice::Kind::Steps: kinds += 's'; break;
        case DocumentNotice::Kind::Damaged: kinds += 'd'; break;
        }
    });
    // The map in the switched window, and a byte of the fixed bank whatever bank is named.
    Rom().WriteByte(Header().mapBank, unsigned(Header().mapAddress), 9);
    Rom().WriteByte(3, 0xC010, 1);
    Rom().WriteByte(3, 0x7FFF, 1);  // nothing is mapped there: no write, no notice
    Rom().WriteByte(3, 0xC010, 1);  // its own value again: nothing changed, no notice
    const std::vector<std::pair<size_t, size_t>> written = {
        {size_t(Header().mapBank), size_t(Header().mapAddress - 0x8000)}, {15, 0x10}};
    EXPECT_EQ(heard, written);
    EXPECT_EQ(kinds, "ss");  // each write outside a step is a step of its own
    heard.clear();
    kinds.clear();
    ASSERT_TRUE(S().Undo());
    ASSERT_TRUE(S().Undo());
    EXPECT_EQ(heard, (std::vector<std::pair<size_t, size_t>>{{15, 0x10}, written[0]}));
    EXPECT_EQ(kinds, "[]s[]s");

    // A copy of the cartridge's bytes reports to no one; bytes assigned keep the document's hook.
    heard.clear();
    RomImage copy = Rom();
    copy.WriteByte(0, 0x8000, 5);
    EXPECT_TRUE(heard.empty());
    Rom() = copy;
    Rom().WriteByte(0, 0x8001, 6);
    EXPECT_EQ(heard, (std::vector<std::pair<size_t, size_t>>{{0, 1}}));

    // A listener that left hears nothing more.
    heard.clear();
    listening.Reset();
    Rom().WriteByte(0, 0x8001, 7);
    EXPECT_TRUE(heard.empty());
}

TEST_F(NoticeTest, APickedSquareIsWrittenAndShownThroughTheNotice) {
    // The press on a map cell selects it; the press on a picker square writes the square there.
    const Widget* map = Widgets().Find("Level");
    const Widget* picker = Widgets().Find("SquaresList");
    S().PointerPress(map->x + 2 * 32 + 5, map->y + 1 * 32 + 5);
    S().PointerRelease(map->x + 2 * 32 + 5, map->y + 1 * 32 + 5);
    S().PointerPress(picker->x + 34 * 4 + 3, picker->y + 3);
    S().PointerRelease(picker->x + 34 * 4 + 3, picker->y + 3);
    const unsigned cell = unsigned(Header().mapAddress) + 2 + unsigned(Header().width);
    EXPECT_EQ(Rom().ReadByte(Header().mapBank, cell), 4);
    EXPECT_TRUE(Pictures() == FreshPictures());
}

// Two views on one document, as two windows would have: an edit made through one repaints the
// other, a view on another level is left alone until it shows the edited one, and undo and redo
// work through either.
TEST_F(NoticeTest, TwoViewsOfOneDocumentRepaintEachOtherAndShareUndo) {
    EditorSession second(S().sharedDocument());
    second.ShowLevel(kLevel);
    EditorSession elsewhere(S().sharedDocument());
    elsewhere.ShowLevel(kLevel + 1);
    const std::vector<uint8_t> before = Pictures();
    const std::vector<uint8_t> elsewhereBefore = PicturesOf(elsewhere.view());

    // A fill through the first view: many cells, one step.
    S().SetTool(Tool::Fill);
    St().picker.SetSelected(3);
    const Widget* map = Widgets().Find("Level");
    S().PointerPress(map->x + 5, map->y + 5);
    S().PointerRelease(map->x + 5, map->y + 5);
    ASSERT_TRUE(S().CanUndo());
    const std::vector<uint8_t> edited = FreshPictures();
    ASSERT_NE(edited, before);
    EXPECT_TRUE(Pictures() == edited);
    EXPECT_TRUE(PicturesOf(second.view()) == edited) << "the second view did not repaint";
    EXPECT_TRUE(PicturesOf(elsewhere.view()) == elsewhereBefore) << "a view of another level changed";

    // Undo through the second view puts both back; redo through the first brings both forward.
    ASSERT_TRUE(second.Undo());
    EXPECT_TRUE(PicturesOf(second.view()) == before);
    EXPECT_TRUE(Pictures() == before);
    ASSERT_TRUE(S().Redo());
    EXPECT_TRUE(Pictures() == edited);
    EXPECT_TRUE(PicturesOf(second.view()) == edited);
    EXPECT_EQ(second.HasUnsavedEdits(), S().HasUnsavedEdits());

    // The view on another level shows the edit once it shows that level.
    elsewhere.ShowLevel(kLevel);
    EXPECT_TRUE(PicturesOf(elsewhere.view()) == edited);
}

}  // namespace
