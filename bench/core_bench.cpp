// The editor's hot paths on a synthetic cartridge, each against its floor: the redraw cycle, level
// loads, the map tools on the largest level (255 x 6 cells, 252 squares), and the square and
// palette changes:
//   - the demo cartridge's widest level loaded into a view that shows its whole width (a screen
//     as wide as ScreenLayout makes it for that), against the same row copy as the other loads;
//   - a fill of the whole map in one click (every cell one square): the press and release, the
//     cells written through the journal and repainted from the change notices together, against
//     the map painting of a load of that level (LevelView::ShowMap); the fill before is undone
//     untimed, so the journal stays one step long;
//   - a brush stroke at full pointer speed, 64-pixel moves back and forth along a row across the
//     view, each followed by a redraw cycle, per cycle, against the idle redraw cycle of another
//     editor showing the same level with the pointer still over the map;
//   - one tile number of the square in every cell of the largest level changed, as the square
//     dialog does (begun, one byte set, kept): the byte through the journal and its notice, which
//     repaints the picker square and all 1530 cells, against LevelView::DrawSquare of as many
//     squares (1531) at the same places; the change before is undone untimed;
//   - one colour of a typical level's palette changed as the palette dialog does: the notice
//     repaints both views, against a load of that level over itself (EditorSession::ShowLevel);
//     the change before is undone untimed.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/Alternate.h"
#include "editor/EditorSession.h"
#include "editor/Overview.h"
#include "editor/Recovery.h"
#include "level/LevelState.h"
#include "level/ScreenLayout.h"
#include "objects/ObjectList.h"
#include "rom/CartridgeLayout.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/Surface.h"
#include "widgets/WidgetSet.h"

namespace {

constexpr int kTypicalLevel = 0;  // 40 squares wide, a picker of 100 squares, 34 objects
constexpr int kLargestLevel = 8;  // 255 squares wide, a picker of 252 squares

std::unique_ptr<EditorSession> session;
int reports = 0;

void CountReport(const char*, const char*) { ++reports; }

Tile PatternTile(int seed) {
    Tile t{};
    for (int i = 0; i < 16; ++i) t[i] = uint8_t(seed * 37 + i * 11 + (i * i * seed) % 7);
    return t;
}

LevelSpec BenchLevel(int width, int squareCount, std::vector<ObjectSpec> objects, int onlySquare = -1) {
    LevelSpec level;
    level.width = uint8_t(width);
    level.palette = {0x0F, 0x16, 0x27, 0x30, 0x1A, 0x2A, 0x3A, 0x11, 0x21, 0x31, 0x07, 0x17, 0x28};
    level.name = {'B', 'e', 'n', 'c', 'h', 0xFF};
    TileLoad load{3, 0, {}};
    for (int i = 0; i < 128; ++i) load.tiles.push_back(PatternTile(i + width));
    level.tiles = {load};
    for (int s = 0; s < squareCount; ++s) {
        SquareDef def{};
        for (int i = 0; i < 16; ++i) def[i] = uint8_t((s * 5 + i) % 128);
        def[16] = uint8_t(s * 29);
        level.squares.push_back(def);
    }
    for (int i = 0; i < width * 6; ++i) level.map.push_back(uint8_t(onlySquare >= 0 ? onlySquare : (i * 7) % squareCount));
    level.objects = std::move(objects);
    return level;
}

// 34 objects of all seven kinds spread over a 40-square level.
std::vector<ObjectSpec> MixedObjects() {
    std::vector<ObjectSpec> objects;
    const uint8_t codes[] = {12, 3, 2, 5, 0, 6, 8};
    int count[16] = {};
    for (int i = 0; i < 34; ++i) {
        const uint8_t code = codes[i % 7];
        const uint8_t index = uint8_t(count[code]++);
        const int x = 16 + i * 36;
        const uint8_t xl = uint8_t(x & 0xFF), xh = uint8_t(x >> 8);
        const int x2 = x + 40;
        std::vector<uint8_t> record;
        switch (code) {
            case 12: case 3: case 2: record = {xl, xh, uint8_t(40 + i * 3)}; break;
            case 5: record = {xl, xh, 20, 90, 0}; break;
            case 0: record = {xl, xh, 10, 120}; break;
            case 6: record = {xl, xh, uint8_t(x2 & 0xFF), uint8_t(x2 >> 8), 150, 0, 0, 0}; break;
            case 8: record = {xl, xh, uint8_t(x2 & 0xFF), uint8_t(x2 >> 8), 30, 110, 0}; break;
        }
        objects.push_back({code, index, record});
    }
    return objects;
}

std::vector<Tile> SpriteTiles() {
    std::vector<Tile> tiles;
    for (int i = 0; i < 23; ++i) {
        Tile t{};
        for (int r = 0; r < 8; ++r) t[r] = t[r + 8] = uint8_t(r < 4 ? 0x3C : 0x7E);
        tiles.push_back(t);
    }
    return tiles;
}

const CartridgeBuilder& BenchCartridge() {
    static const CartridgeBuilder cartridge = [] {
        CartridgeBuilder b;
        const bool ok = b.AddLevel(kTypicalLevel, BenchLevel(40, 100, MixedObjects())) &&
                        b.AddLevel(kLargestLevel, BenchLevel(255, 252, {{1, 0, {}}})) &&
                        b.AddSpriteTiles(SpriteTiles()) && b.Finish();
        if (!ok) {
            std::fprintf(stderr, "bench cartridge: %s\n", b.error.c_str());
            std::exit(1);
        }
        return b;
    }();
    return cartridge;
}

// The largest level with one square in every cell, for the map tools.
constexpr int kUniformSquare = 5;
const CartridgeBuilder& UniformCartridge() {
    static const CartridgeBuilder cartridge = [] {
        CartridgeBuilder b;
        if (!b.AddLevel(kLargestLevel, BenchLevel(255, 252, {{1, 0, {}}}, kUniformSquare)) ||
            !b.AddSpriteTiles(SpriteTiles()) || !b.Finish()) {
            std::fprintf(stderr, "uniform cartridge: %s\n", b.error.c_str());
            std::exit(1);
        }
        return b;
    }();
    return cartridge;
}

// A fresh editor with a cartridge open at `level`.
std::unique_ptr<EditorSession> OpenedAt(int level, const CartridgeBuilder& cartridge) {
    auto opened = std::make_unique<EditorSession>(CountReport);
    cartridge.LoadInto(opened->document().cart);
    opened->ShowLevel(level);
    return opened;
}

void OpenAt(int level, const CartridgeBuilder& cartridge = BenchCartridge()) {
    session.reset();
    session = OpenedAt(level, cartridge);
}

void CheckUsable(const char* what) {
    if (!session->Usable() || reports) {
        std::fprintf(stderr, "%s: the bench cartridge was reported damaged\n", what);
        std::exit(1);
    }
}

constexpr clockid_t kClock = CLOCK_THREAD_CPUTIME_ID;

void RedrawCycle() {
    OpenAt(kTypicalLevel);
    // Grab the first item (a crystal at x 16, y 40) and keep dragging it back and forth: a press
    // on the unscrolled map, whose edit step stays open while the drag lasts.
    session->PointerPress(kMapViewX + 20, kMapViewY + 40);
    if (session->state().objects.selectedOffset < 0 || !session->state().objects.grab.dragging) {
        std::fprintf(stderr, "redraw cycle: no object grabbed\n");
        std::exit(1);
    }
    WidgetSet& widgets = session->view().widgets;
    const PointerState& pointer = session->state().pointer;
    int step = 0;
    bench::Alternate(
        "redraw cycle: 34 objects, one dragged, both cursors, composition", "composition, nothing transient", 1.5,
        [&widgets, &pointer] {
            widgets.composeAll = true;  // both views and their bars whole, as if all had changed
            return bench::Timed(kClock, [&widgets, &pointer] { widgets.Compose(pointer); });
        },
        [&step] {
            session->PointerMove(kMapViewX + 20 + (step++ % 64), kMapViewY + 60);
            return bench::Timed(kClock, [] { session->DrawFrame(); });
        });
    CheckUsable("redraw cycle");
}

// The floor of a level load: the same tiles' pixels, pre-drawn as 24-byte rows, copied into two
// pictures of each widget's size, the way a load puts every tile of the map and the picker into
// the widget's two pictures.
class RowCopy {
public:
    explicit RowCopy(int level) {
        for (const char* name : {kMapWidget, kPickerWidget}) {
            const Widget* w = session->view().widgets.Find(name);
            targets_.push_back({CreateSurfaceLike(w->baseSurface->w, w->baseSurface->h),
                                CreateSurfaceLike(w->baseSurface->w, w->baseSurface->h), {}});
        }
        auto tiles = [](std::vector<std::pair<int, int>>& to, int squareX, int squareY) {
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) to.push_back({squareX + 8 * c, squareY + 8 * r});
            }
        };
        const LevelHeader& h = session->state().level.Header();
        for (int y = 0; y < h.height; ++y) {
            for (int x = 0; x < h.width; ++x) tiles(targets_[0].tiles, 32 * x, 32 * y);
        }
        const SquaresList& picker = session->state().picker;
        for (int s = 0; s <= SquaresList::MaxSquareIndex(level); ++s) {
            tiles(targets_[1].tiles, picker.Pitch() * (s % picker.columns), picker.Pitch() * (s / picker.columns));
        }
        for (size_t i = 0; i < sizeof rows_; ++i) (&rows_[0][0])[i] = uint8_t(i * 7);
    }

    void Run() {
        size_t n = 0;
        for (Target& t : targets_) {
            for (SDL_Surface* s : {t.base.get(), t.display.get()}) {
                auto* pixels = static_cast<uint8_t*>(s->pixels);
                for (auto [x, y] : t.tiles) {
                    const uint8_t* from = rows_[n++ % kDrawn];
                    uint8_t* to = pixels + y * s->pitch + x * 3;
                    for (int r = 0; r < 8; ++r) std::memcpy(to + r * s->pitch, from + r * 24, 24);
                }
            }
        }
    }

private:
    static constexpr size_t kDrawn = 128;
    struct Target {
        SurfacePtr base, display;
        std::vector<std::pair<int, int>> tiles;
    };
    std::vector<Target> targets_;
    uint8_t rows_[kDrawn][192];
};

// The measured part of a load, kept out of line so a profiler can single it out.
[[gnu::noinline]] void MeasuredLoad(int level) { session->ShowLevel(level); }

// Loads `level` with `before` shown, against the floor of the same pixels copied as rows.
void LevelLoad(const char* name, int level, int before) {
    OpenAt(level);
    RowCopy floor(level);
    bench::Alternate(
        name, "row copy of the same tiles into two pictures each", 3.0,
        [&floor] { return bench::Timed(kClock, [&floor] { floor.Run(); }); },
        [level, before] {
            session->ShowLevel(before);
            return bench::Timed(kClock, [level] { MeasuredLoad(level); });
        });
    CheckUsable(name);
}

// The demo cartridge's widest level loaded into a view as wide as the level, as a window that wide
// shows it, from the demo's first level, against the floor of the same tiles copied as rows into
// pictures of that view's widgets.
void WidestViewLoad(const char* name) {
    const CartridgeBuilder demo = DemoCartridge();
    if (!demo.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, demo.error.c_str());
        std::exit(1);
    }
    session.reset();
    session = std::make_unique<EditorSession>(CountReport);
    demo.LoadInto(session->document().cart);
    int widest = 0, columns = 0;
    for (int level = 0; level < layout::kLevelCount; ++level) {
        if (level == layout::kSkippedLevel) continue;
        session->ShowLevel(level);
        if (session->state().level.Header().width > columns) {
            columns = session->state().level.Header().width;
            widest = level;
        }
    }
    const ScreenLayout start;
    SurfacePtr screen = CreateScreenSurface(start.width - kMapViewWidth + columns * kSquareSize, start.height);
    session->SetScreen(screen.get());
    session->ShowLevel(widest);
    const Widget* map = session->view().widgets.Find(kMapWidget);
    if (!map || map->viewWidth != columns * kSquareSize) {
        std::fprintf(stderr, "%s: the map view does not show the level's width\n", name);
        std::exit(1);
    }
    RowCopy floor(widest);
    bench::Alternate(
        name, "row copy of the same tiles into two pictures each", 3.0,
        [&floor] { return bench::Timed(kClock, [&floor] { floor.Run(); }); },
        [widest] {
            session->ShowLevel(0);
            return bench::Timed(kClock, [widest] { MeasuredLoad(widest); });
        });
    CheckUsable(name);
    session.reset();
}

// One click of the fill on the uniform largest level: every cell gets the other square, so each
// fill writes and repaints all 1530 cells.
void FillWhole(const char* name) {
    OpenAt(kLargestLevel, UniformCartridge());
    session->SetTool(Tool::Fill);
    Document& doc = session->document();
    const LevelHeader& h = session->state().level.Header();
    session->state().picker.SetSelected(kUniformSquare + 1);
    auto fill = [] {
        // Untimed: the fill before is taken back, so each timed fill writes every cell again and the
        // journal stays one step long, as a user's does, instead of growing by a fill each time.
        if (session->CanUndo()) session->Undo();
        return bench::Timed(kClock, [] {
            session->PointerPress(kMapViewX + kSquareSize / 2, kMapViewY + kSquareSize / 2);
            session->PointerRelease(kMapViewX + kSquareSize / 2, kMapViewY + kSquareSize / 2);
        });
    };
    fill();
    for (int i = 0; i < h.width * h.height; ++i) {
        if (doc.cart.rom.ReadByte(h.mapBank, unsigned(h.mapAddress + i)) != kUniformSquare + 1) {
            std::fprintf(stderr, "%s: the click did not fill every cell\n", name);
            std::exit(1);
        }
    }
    bench::Alternate(name, "map painting of a load of that level (LevelView::ShowMap)", 1.5,
                     [] { return bench::Timed(kClock, [] { session->view().ShowMap(); }); }, fill);
    CheckUsable(name);
}

// A brush stroke as fast as a hand moves the pointer: 64-pixel moves along the middle row from one
// side of the view to the other, each painting the cells on its way, with a redraw cycle after
// each move. Every pass is a stroke of its own back along the same path with the other of two
// squares, so every move changes every cell it crosses.
void BrushStroke(const char* name) {
    OpenAt(kLargestLevel, UniformCartridge());
    session->SetTool(Tool::Brush);
    std::unique_ptr<EditorSession> idle = OpenedAt(kLargestLevel, UniformCartridge());
    idle->SetTool(Tool::Brush);
    idle->PointerMove(kMapViewX + kMapViewWidth / 2, kMapViewY + kMapPixelHeight / 2);
    constexpr int kStep = 64, kMoves = (kMapViewWidth - 16) / kStep;
    int move = kMoves, pass = -1;
    // The pointer after `at` moves of the current pass, which runs right to left when odd.
    auto point = [&pass](int at, int& x, int& y) {
        x = kMapViewX + 8 + (pass % 2 ? kMoves - at : at) * kStep;
        y = kMapViewY + kMapPixelHeight / 2;
    };
    bench::Alternate(
        name, "idle redraw cycle, same level, pointer still over the map", 3.0,
        [&idle] { return bench::Timed(kClock, [&idle] { idle->DrawFrame(); }); },
        [&] {
            int x, y;
            if (move == kMoves) {
                point(move, x, y);
                session->PointerRelease(x, y);
                ++pass;
                move = 0;
                session->state().picker.SetSelected(pass % 2 ? kUniformSquare : kUniformSquare + 1);
                point(move, x, y);
                session->PointerPress(x, y);
            }
            point(++move, x, y);
            return bench::Timed(kClock, [x, y] {
                session->PointerMove(x, y);
                session->DrawFrame();
            });
        });
    CheckUsable(name);
    if (!idle->Usable()) {
        std::fprintf(stderr, "%s: the idle editor's cartridge was reported damaged\n", name);
        std::exit(1);
    }
}

// One tile number of the square in every cell of the uniform largest level, set as the square
// dialog sets it: the notice repaints the picker square and all 1530 cells, square by square.
void SquareChange(const char* name) {
    OpenAt(kLargestLevel, UniformCartridge());
    LevelView& view = session->view();
    const SquaresList& picker = session->state().picker;
    const LevelHeader& h = session->state().level.Header();
    const int pitch = picker.Pitch();
    std::vector<std::pair<int, int>> cells;
    for (int y = 0; y < h.height; ++y) {
        for (int x = 0; x < h.width; ++x) cells.push_back({kSquareSize * x, kSquareSize * y});
    }
    const uint8_t tile = uint8_t(session->SquareByte(kUniformSquare, 0) ^ 1);
    auto change = [tile] {
        // Untimed, as the fill's: the change before is taken back, so the journal stays one step long.
        if (session->CanUndo()) session->Undo();
        return bench::Timed(kClock, [tile] {
            session->BeginSquareChange(kUniformSquare);
            session->SetSquareByte(0, tile);
            session->EndChange(true);
        });
    };
    change();
    if (session->SquareByte(kUniformSquare, 0) != tile || !session->CanUndo()) {
        std::fprintf(stderr, "%s: the square change was refused or not kept\n", name);
        std::exit(1);
    }
    bench::Alternate(
        name, "LevelView::DrawSquare of as many squares (1531) at the same places", 1.5,
        [&] {
            return bench::Timed(kClock, [&] {
                view.DrawSquare(kPickerWidget, kUniformSquare, pitch * (kUniformSquare % picker.columns),
                                pitch * (kUniformSquare / picker.columns));
                for (const auto& [x, y] : cells) view.DrawSquare(kMapWidget, kUniformSquare, x, y);
            });
        },
        change);
    CheckUsable(name);
}

// One colour of the typical level's palette, set as the palette dialog sets it: the notice
// reloads the palette and repaints the picker and the map whole.
void PaletteChange(const char* name) {
    OpenAt(kTypicalLevel);
    constexpr int kColour = 1;  // colour 0 of sub-palette 0
    const uint8_t colour = uint8_t(session->PaletteByte(kColour) ^ 0x10);
    auto change = [colour] {
        if (session->CanUndo()) session->Undo();  // untimed, so the journal stays one step long
        return bench::Timed(kClock, [colour] {
            session->BeginPaletteChange();
            session->SetPaletteByte(kColour, colour);
            session->EndChange(true);
        });
    };
    change();
    if (session->PaletteByte(kColour) != colour || session->state().tables.palette[kColour] != colour) {
        std::fprintf(stderr, "%s: the palette change was refused, not kept or not loaded\n", name);
        std::exit(1);
    }
    bench::Alternate(
        name, "level load of that level over itself (EditorSession::ShowLevel)", 1.5,
        [] { return bench::Timed(kClock, [] { MeasuredLoad(kTypicalLevel); }); }, change);
    CheckUsable(name);
}

// The overview strip's picture made anew after an edit, as the window does after any change, on
// the largest level (the whole map sampled down to the strip), against a load of that level.
void OverviewRepaint(const char* name) {
    OpenAt(kLargestLevel);
    const LevelHeader& h = session->state().level.Header();
    const unsigned cell = unsigned(h.mapAddress) + 5;
    auto repaint = [&h, cell] {
        // Untimed: the edit the strip follows.
        session->document().cart.rom.WriteByte(h.mapBank, cell, uint8_t(session->document().cart.rom.ReadByte(h.mapBank, cell) ^ 1));
        return bench::Timed(kClock, [] {
            const Overview o = MakeOverview(*session, kScreenWidth - 8, 48);
            if (o.rgb.empty()) std::exit(1);
        });
    };
    bench::Alternate(name, "level load of that level (EditorSession::ShowLevel)", 0.5,
                     [] { return bench::Timed(kClock, [] { MeasuredLoad(kLargestLevel); }); }, repaint);
    CheckUsable(name);
}

}  // namespace

// An argument runs only the cases whose name contains it.
// Whole brush strokes (press, moves with their redraw cycles, release) with the recovery journal
// on, against the same strokes with it off: each stroke's step is appended to the journal as it
// ends. The flush to disk, batched by the window's timer to one a second, is not part of a stroke.
void JournalledStroke(const char* name) {
    std::unique_ptr<EditorSession> plain = OpenedAt(kLargestLevel, UniformCartridge());
    std::unique_ptr<EditorSession> kept = OpenedAt(kLargestLevel, UniformCartridge());
    char folder[] = "/tmp/tamlo-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::fprintf(stderr, "%s: no temporary folder\n", name);
        std::exit(1);
    }
    RecoveryJournal journal(folder);
    journal.Attach(kept->document());
    journal.Begin(std::string(folder) + "/bench.nes");
    constexpr int kStep = 64, kMoves = (kMapViewWidth - 16) / kStep;
    int passes[2] = {0, 0};
    auto stroke = [&passes](EditorSession& s, int which) {
        const int pass = passes[which]++;
        s.SetTool(Tool::Brush);
        s.state().picker.SetSelected(pass % 2 ? kUniformSquare : kUniformSquare + 1);
        const int y = kMapViewY + kMapPixelHeight / 2;
        return bench::Timed(kClock, [&s, y] {
            s.PointerPress(kMapViewX + 8, y);
            for (int move = 1; move <= kMoves; ++move) {
                s.PointerMove(kMapViewX + 8 + move * kStep, y);
                s.DrawFrame();
            }
            s.PointerRelease(kMapViewX + 8 + kMoves * kStep, y);
        });
    };
    bench::Alternate(
        name, "the same strokes with the journal off", 1.1, [&] { return stroke(*plain, 0); },
        [&] { return stroke(*kept, 1); });
    const bool written = !journal.JournalPath().empty() && !journal.Off();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!written) {
        std::fprintf(stderr, "%s: the journal was not written\n", name);
        std::exit(1);
    }
}

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    auto chosen = [&only](const std::string& name) { return name.find(only) != std::string::npos; };
    if (chosen("redraw cycle")) RedrawCycle();
    const char* typical = "level load: typical (40 squares wide, picker of 100) from the largest";
    if (chosen(typical)) LevelLoad(typical, kTypicalLevel, kLargestLevel);
    const char* largest = "level load: largest (255 squares wide, picker of 252) from a typical one";
    if (chosen(largest)) LevelLoad(largest, kLargestLevel, kTypicalLevel);
    const char* widestView = "level load: the demo's widest level into a view showing its whole width, from its first level";
    if (chosen(widestView)) WidestViewLoad(widestView);
    const char* fill = "fill: the whole largest level (255 x 6 cells of one square) in one click, with its undo step and its repaint";
    if (chosen(fill)) FillWhole(fill);
    const char* brush = "brush stroke over the largest level at full pointer speed, per redraw cycle (64-pixel moves)";
    if (chosen(brush)) BrushStroke(brush);
    const char* journalled = "brush strokes across the largest level with the recovery journal on, per stroke";
    if (chosen(journalled)) JournalledStroke(journalled);
    const char* square = "square change: one tile number of the square in all 1530 cells of the largest level, with its undo step and its repaint";
    if (chosen(square)) SquareChange(square);
    const char* palette = "palette change: one colour of a typical level, with its undo step and the repaint of both views";
    if (chosen(palette)) PaletteChange(palette);
    const char* overview = "overview: the strip's picture of the largest level made anew after an edit (1x)";
    if (chosen(overview)) OverviewRepaint(overview);
    session.reset();
    return 0;
}
