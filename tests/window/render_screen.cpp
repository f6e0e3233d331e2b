// The editor's screen drawn without a window, for the real-window tests to compare against.
//
//   render_screen render  CART OUT.ppm [steps]   one redraw cycle, the screen written as PPM
//   render_screen panel-top SHOT.ppm             the first row of the panel in a window screenshot
//   render_screen compare CART SHOT.ppm [steps]  the panel in a window screenshot against
//                                                eight redraw cycles (every dash phase); exit 1 on
//                                                a difference, which is described on stdout
//   render_screen overview CART OUT.ppm W H [steps]  the overview strip's picture, W x H pixels
//   render_screen info    CART [steps]           the level state as "key value" lines
//   render_screen objects CART [steps]           the current level's object entries, one a line:
//                                                "object OFFSET CODE KIND INDEX RECORD fields",
//                                                the record's CPU address in bank 1 (0x hex) and
//                                                its fields as "name value" pairs; a code without
//                                                kind prints "-" for kind, record and fields
//   render_screen downscale N SHOT.ppm OUT.ppm [FIRST_ROW]
//                                                a screenshot of a window at scale N (HiDPI, zoom)
//                                                at scale 1, from FIRST_ROW on: each N x N block
//                                                that is one colour gives that colour, any other
//                                                FE01FE, which the editor never draws
//   render_screen panel-top SHOT.ppm [ZOOM]      as above, with the panel at that zoom
//   render_screen locate CART SHOT.ppm [steps]   the panel's left and top in a shot of a whole screen
//   render_screen fixture OUT.nes [VARIANT]      a small cartridge with an apple and a drop on level 0;
//                                                damaged: too many objects there;
//                                                damaged-next: none, and level 1's name runs too long
//
// CART "-" opens nothing. Steps replay what the window does with its input:
//   left | right            a cursor key
//   home | end | pageup | pagedown                   the jump keys
//   wheel X Y N | wheel-sideways X Y N               N wheel notches (positive: up or left)
//   undo | redo             Ctrl+Z, Ctrl+Y
//   press X Y | release X Y a left button press or release at panel pixel (X, Y)
//   move X Y                pointer motion
//   cycles N                N redraw cycles
//   tool s|b|r|f            a tool's key: Select, Brush, Rectangle select, Fill
//   grid | escape | replace G, Escape, Ctrl+H
//   rightpress X Y          a right button press
//   copy | paste            Ctrl+C, Ctrl+V (of the last copy)
//   square-begin N | square-tile PLACE TILE | square-quarter Q P    the square dialog: opened on
//                           square N, a tile put at place 0-15, quarter Q given sub-palette P
//   palette-begin | palette-set INDEX VALUE                         the palette dialog
//   change-end keep|cancel  either dialog's OK or Cancel
//   overview-click W H X    a click at x X of a W x H overview strip
//   save PATH               the Save-as command
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "editor/EditorSession.h"
#include "editor/Overview.h"
#include "level/LevelState.h"
#include "level/LevelView.h"
#include "objects/ObjectList.h"
#include "rom/RomImage.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/Surface.h"
#include "widgets/TextFont.h"
#include "widgets/WidgetSet.h"

namespace {

constexpr int kDashPhases = 8;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    unsigned Pixel(int x, int y) const {
        const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
        return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
    }
};

void PrintMessage(const char* caption, const char* text) {
    std::printf("message box \"%s\": %s\n", caption, text);
}

Image ScreenImage(const SDL_Surface* screen) {
    Image image{screen->w, screen->h, {}};
    const auto* pixels = static_cast<const unsigned char*>(screen->pixels);
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* row = pixels + y * screen->pitch;
        image.rgb.insert(image.rgb.end(), row, row + image.width * 3);
    }
    return image;
}

bool WritePpm(const std::string& path, const Image& image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
    return bool(out);
}

// Reads the next header number of a PPM, skipping white space and comments.
bool PpmNumber(std::istream& in, int& value) {
    for (;;) {
        int c = in.peek();
        if (c == '#') {
            std::string comment;
            std::getline(in, comment);
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            in.get();
        } else {
            break;
        }
    }
    return bool(in >> value);
}

bool ReadPpm(const std::string& path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic) || magic != "P6" || !PpmNumber(in, image.width) || !PpmNumber(in, image.height) ||
        !PpmNumber(in, maxValue) || maxValue != 255 || image.width <= 0 || image.height <= 0) {
        return false;
    }
    in.get();  // the one white-space byte before the samples
    image.rgb.resize(size_t(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
    return bool(in);
}

// The panel's mouse handler, as the window runs it.
void MouseEvent(EditorSession& session, bool leftDown, bool leftUp, int x, int y) {
    if (leftDown) session.PointerPress(x, y);
    else if (leftUp) session.PointerRelease(x, y);
    else session.PointerMove(x, y);
}

bool RunSteps(EditorSession& session, int argc, char** argv, int first) {
    std::string clipboard;  // what "copy" put on the clipboard, for "paste"
    int changed = 0;        // the square a "square-begin" began to change
    for (int i = first; i < argc; ++i) {
        std::string step = argv[i];
        auto number = [&](int k) { return std::atoi(argv[i + k]); };
        if (step == "left" || step == "right") {
            session.StepLevel(step == "left" ? -1 : 1);
        } else if (step == "size" && i + 2 < argc) {
            // The window made larger or smaller: a screen of that many picture pixels.
            static SurfacePtr screen;
            SurfacePtr next = CreateScreenSurface(number(1), number(2));
            if (!next) return false;
            session.SetScreen(next.get());
            screen = std::move(next);
            i += 2;
        } else if ((step == "press" || step == "release" || step == "move") && i + 2 < argc) {
            MouseEvent(session, step == "press", step == "release", number(1), number(2));
            i += 2;
        } else if (step == "cycles" && i + 1 < argc) {
            for (int k = number(1); k > 0; --k) session.DrawFrame();
            i += 1;
        } else if (step == "home" || step == "end" || step == "pageup" || step == "pagedown") {
            session.JumpLevel(step == "home" ? -50 : step == "end" ? 50 : step == "pageup" ? -10 : 10);
        } else if ((step == "wheel" || step == "wheel-sideways") && i + 3 < argc) {
            session.PointerWheel(number(1), number(2), number(3), step == "wheel-sideways");
            i += 3;
        } else if (step == "undo") {
            session.Undo();
        } else if (step == "redo") {
            session.Redo();
        } else if (step == "tool" && i + 1 < argc) {
            const std::string key = argv[i + 1];
            session.SetTool(key == "b" ? Tool::Brush : key == "r" ? Tool::Rectangle : key == "f" ? Tool::Fill : Tool::Select);
            i += 1;
        } else if (step == "grid") {
            session.SetGrid(!session.Grid());
        } else if (step == "escape") {
            session.Escape();
        } else if (step == "rightpress" && i + 2 < argc) {
            session.PointerRightPress(number(1), number(2));
            i += 2;
        } else if (step == "copy") {
            clipboard = session.Copy();
        } else if (step == "paste") {
            session.Paste(clipboard);
        } else if (step == "overview-click" && i + 3 < argc) {
            session.DrawFrame();
            session.ScrollMapTo(OverviewTarget(MakeOverview(session, number(1), number(2)), number(3)));
            i += 3;
        } else if (step == "replace") {
            session.ReplaceSquare();
        } else if (step == "square-begin" && i + 1 < argc) {
            changed = number(1);
            session.BeginSquareChange(changed);
            i += 1;
        } else if (step == "square-tile" && i + 2 < argc) {
            session.SetSquareByte(number(1), uint8_t(number(2)));
            i += 2;
        } else if (step == "square-quarter" && i + 2 < argc) {
            const int q = number(1), byte = session.SquareByte(changed, 16);
            session.SetSquareByte(16, uint8_t((byte & ~(3 << (2 * q))) | (number(2) << (2 * q))));
            i += 2;
        } else if (step == "palette-begin") {
            session.BeginPaletteChange();
        } else if (step == "palette-set" && i + 2 < argc) {
            session.SetPaletteByte(number(1), uint8_t(std::strtol(argv[i + 2], nullptr, 0)));
            i += 2;
        } else if (step == "change-end" && i + 1 < argc) {
            session.EndChange(std::string(argv[i + 1]) == "keep");
            i += 1;
        } else if (step == "save" && i + 1 < argc) {
            session.SaveAs(argv[i + 1]);
            i += 1;
        } else {
            std::fprintf(stderr, "render_screen: bad step \"%s\"\n", step.c_str());
            return false;
        }
    }
    return true;
}

// Where the level name may lie: right of the map view, above the picker.
int nameAreaLeft = 406;
bool IsNameArea(int x, int y) { return x >= nameAreaLeft && y < 232; }

// The panel's first row in a screenshot of the frame: its left columns are always black, the
// menu bar above it and the status bar below it never are. -1 when there is no such row, as in
// a frame not yet painted, which is black all over.
// At a zoom of n the panel is n times as high.
int PanelTop(const Image& shot, int zoom = 1, int panelHeight = kScreenHeight) {
    const int height = panelHeight * zoom;
    for (int y = 1; y + height <= shot.height; ++y) {
        if (shot.Pixel(2, y - 1) != 0 && shot.Pixel(0, y) == 0 && shot.Pixel(2, y) == 0 &&
            shot.Pixel(2, y + height - 1) == 0) {
            return y;
        }
    }
    return -1;
}

// Every pixel of the panel must be one the editor draws in some dash phase; the level name only
// needs to be black or white, and white in the window exactly when white in the rendering.
int Compare(const Image& shot, const std::vector<Image>& phases, const std::string& shotPath) {
    const Image& first = phases.front();
    if (shot.width != first.width || shot.height < first.height) {
        std::printf("screenshot %s is %dx%d, smaller or other than the %dx%d panel\n", shotPath.c_str(),
                    shot.width, shot.height, first.width, first.height);
        return 1;
    }
    const int top = PanelTop(shot, 1, first.height);  // between the menu bar and the status bar
    if (top < 0) {
        std::printf("screenshot %s shows no panel\n", shotPath.c_str());
        return 1;
    }
    long bad = 0;
    int minX = first.width, minY = first.height, maxX = -1, maxY = -1;
    bool shotWhite = false, renderWhite = false;
    for (int y = 0; y < first.height; ++y) {
        for (int x = 0; x < first.width; ++x) {
            unsigned seen = shot.Pixel(x, y + top);
            bool ok = false;
            if (IsNameArea(x, y)) {
                ok = seen == 0 || seen == 0xFFFFFF;
                shotWhite |= seen == 0xFFFFFF;
                renderWhite |= first.Pixel(x, y) == 0xFFFFFF;
            } else {
                for (const Image& phase : phases) ok |= phase.Pixel(x, y) == seen;
            }
            if (ok) continue;
            if (bad < 10) {
                std::printf("panel pixel (%d, %d) is %06X; the editor draws", x, y, seen);
                for (const Image& phase : phases) std::printf(" %06X", phase.Pixel(x, y));
                std::printf("\n");
            }
            ++bad;
            minX = std::min(minX, x), minY = std::min(minY, y);
            maxX = std::max(maxX, x), maxY = std::max(maxY, y);
        }
    }
    if (bad) {
        std::printf("%ld panel pixels differ, within (%d, %d)-(%d, %d)\n", bad, minX, minY, maxX, maxY);
    }
    if (shotWhite != renderWhite) {
        std::printf("level name: the window shows %s white, the rendering %s\n", shotWhite ? "some" : "no",
                    renderWhite ? "some" : "none");
        ++bad;
    }
    return bad ? 1 : 0;
}

// Where the panel lies in a screenshot of a whole screen: the left and top of the first place
// where pixels the editor draws alike in every dash phase (outside the name) all match.
bool LocatePanel(const Image& shot, const std::vector<Image>& phases, int& left, int& top) {
    const Image& first = phases.front();
    std::vector<std::pair<int, int>> points;
    for (int y = 0; y < first.height; y += 7) {
        for (int x = 0; x < first.width; x += 5) {
            bool steady = !IsNameArea(x, y);
            for (const Image& phase : phases) steady = steady && phase.Pixel(x, y) == first.Pixel(x, y);
            if (steady) points.emplace_back(x, y);
        }
    }
    for (int y = 0; y + first.height <= shot.height; ++y) {
        for (int x = 0; x + first.width <= shot.width; ++x) {
            bool all = true;
            for (auto [px, py] : points) {
                if (shot.Pixel(x + px, y + py) != first.Pixel(px, py)) {
                    all = false;
                    break;
                }
            }
            if (all) {
                left = x;
                top = y;
                return true;
            }
        }
    }
    return false;
}

void PrintInfo(EditorSession& session) {
    const ViewState& doc = session.state();
    const LevelState& level = doc.level;
    const LevelHeader& h = level.header;
    std::printf("usable %d\nlevel %d\nwidth %d\nmapBank %d\nmapAddress %d\n", session.Usable() ? 1 : 0,
                level.level, h.width, h.mapBank, h.mapAddress);
    std::printf("selectedX %d\nselectedY %d\nselectedSquare %d\nmaxSquare %d\nselectedObject %d\n",
                level.selectedX, level.selectedY, doc.picker.selected, SquaresList::MaxSquareIndex(level.level),
                doc.objects.selectedOffset);
    for (const char* name : {kMapWidget, kPickerWidget}) {
        if (const Widget* w = session.view().widgets.Find(name)) {
            std::printf("%s.view %d %d\n", name, w->viewWidth, w->viewHeight);
            std::printf("%s.content %d %d\n%s.scroll %d %d\n", name, w->contentWidth, w->contentHeight, name,
                        w->scrollX, w->scrollY);
        }
    }
    // The map, one row per line: "map ROW v0 v1 ...".
    for (int y = 0; y < h.height; ++y) {
        std::printf("map %d", y);
        for (int x = 0; x < h.width; ++x) {
            std::printf(" %d", session.document().cart.rom.ReadByte(h.mapBank, unsigned(h.mapAddress + x + y * h.width)));
        }
        std::printf("\n");
    }
}

// Parameter records as the game lays them out, to list a level's objects by their fields.
struct RecordField {
    const char* name;
    int offset;
    bool word;  // little-endian x word, else one byte
};
struct KindLayout {
    int code;
    const char* name;
    unsigned base;
    int size;
    std::vector<RecordField> fields;
};

const std::vector<KindLayout>& KindLayouts() {
    static const std::vector<RecordField> item = {{"x", 0, true}, {"y", 2, false}};
    static const std::vector<RecordField> vertical = {{"x", 0, true}, {"top", 2, false}, {"bottom", 3, false}};
    static const std::vector<KindLayout> layouts = {
        {0, "spider", 0x8ACE, 4, vertical},
        {2, "apple", 0x8BBB, 3, item},
        {3, "cherry", 0x8C33, 3, item},
        {5, "drop", 0x8CA8, 5, vertical},
        {6, "ant", 0x8EAF, 8, {{"x1", 0, true}, {"x2", 2, true}, {"y", 4, false}}},
        {8, "bird", 0x8D66, 7, {{"x1", 0, true}, {"x2", 2, true}, {"y1", 4, false}, {"y2", 5, false}}},
        {12, "crystal", 0x908F, 3, item},
    };
    return layouts;
}

// The entries of the current level's run, as far as the editor reads them (35 at most).
void PrintObjects(const EditorSession& session) {
    const ViewState& doc = session.state();
    const LevelHeader& h = doc.level.header;
    const RomImage& rom = session.document().cart.rom;
    constexpr int kTableBank = 1;  // the object table and the records lie in the bank-1 window
    std::printf("level %d\nwidth %d\n", doc.level.level, h.width);
    for (int offset = 0; offset <= 102; offset += 3) {
        const unsigned entry = unsigned(h.objectEntry + offset);
        if (rom.ReadByte(kTableBank, entry) != h.levelKey) break;
        const int code = rom.ReadByte(kTableBank, entry + 1);
        const int index = rom.ReadByte(kTableBank, entry + 2);
        const auto& layouts = KindLayouts();
        auto kind = std::find_if(layouts.begin(), layouts.end(), [&](const KindLayout& k) { return k.code == code; });
        if (kind == layouts.end()) {
            std::printf("object %d %d - %d -\n", offset, code, index);
            continue;
        }
        const unsigned record = kind->base + unsigned(index * kind->size);
        std::printf("object %d %d %s %d 0x%04X", offset, code, kind->name, index, record);
        for (const RecordField& f : kind->fields) {
            int value = rom.ReadByte(kTableBank, record + unsigned(f.offset));
            if (f.word) value |= rom.ReadByte(kTableBank, record + unsigned(f.offset) + 1) << 8;
            std::printf(" %s %d", f.name, value);
        }
        std::printf("\n");
    }
}

// With `damaged`, level 0 carries 35 object entries, one more than the editor accepts.
int Fixture(const std::string& path, const std::string& variant) {
    if (variant == "damaged-next") {
        // Level 0 as SmallCartridge's; level 1's name runs too long.
        LevelSpec broken = SmallLevel(20);
        broken.name.assign(60, 'a');
        broken.name.push_back(0xFF);
        CartridgeBuilder builder;
        if (!builder.AddLevel(0, SmallLevel(20)) || !builder.AddLevel(1, broken) || !builder.Finish() ||
            !builder.Write(path)) {
            std::fprintf(stderr, "render_screen: fixture not written: %s\n", builder.error.c_str());
            return 2;
        }
        return 0;
    }
    const bool damaged = variant == "damaged";
    // An apple at (100, 80) and a drop at x 200 from top 40 to bottom 100, both inside the first view.
    std::vector<ObjectSpec> objects = {
        ObjectSpec{2, 0, {100, 0, 80}},
        ObjectSpec{5, 0, {200, 0, 40, 100, 0}},
    };
    while (damaged && objects.size() < 35) objects.push_back(ObjectSpec{1, 0, {}});
    CartridgeBuilder builder = SmallCartridge(20, objects);
    if (!builder.error.empty() || !builder.Write(path)) {
        std::fprintf(stderr, "render_screen: fixture not written: %s\n", builder.error.c_str());
        return 2;
    }
    return 0;
}

// A block of other colours is a pixel drawn smoothed or half-updated at the display's scale.
int Downscale(int n, const std::string& from, const std::string& to, int firstRow) {
    Image shot;
    if (n < 1 || firstRow < 0 || !ReadPpm(from, shot) || firstRow >= shot.height) return 2;
    // The rows above firstRow are dropped, so that the blocks line up with the panel's pixels.
    shot.rgb.erase(shot.rgb.begin(), shot.rgb.begin() + ptrdiff_t(firstRow) * shot.width * 3);
    shot.height -= firstRow;
    Image out{shot.width / n, shot.height / n, {}};
    out.rgb.resize(size_t(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            unsigned colour = shot.Pixel(x * n, y * n);
            for (int dy = 0; dy < n; ++dy) {
                for (int dx = 0; dx < n; ++dx) {
                    if (shot.Pixel(x * n + dx, y * n + dy) != colour) colour = 0xFE01FE;
                }
            }
            unsigned char* p = &out.rgb[(size_t(y) * out.width + x) * 3];
            p[0] = uint8_t(colour >> 16), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour);
        }
    }
    return WritePpm(to, out) ? 0 : 2;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: render_screen render|compare CART FILE [steps]\n"
                 "       render_screen info|objects CART [steps]   (a step \"size W H\" sizes the screen)\n"
                 "       render_screen fixture OUT.nes [damaged|damaged-next]\n"
                 "       render_screen downscale N SHOT.ppm OUT.ppm\n"
                 "       render_screen locate CART SHOT.ppm [steps]   (prints the panel's left and top)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string mode = argv[1];
    if (mode == "fixture") return Fixture(argv[2], argc > 3 ? argv[3] : "");
    if (mode == "downscale" && (argc == 5 || argc == 6)) {
        return Downscale(std::atoi(argv[2]), argv[3], argv[4], argc == 6 ? std::atoi(argv[5]) : 0);
    }
    if (mode == "panel-top") {
        Image shot;
        if (!ReadPpm(argv[2], shot)) return 2;
        const int top = PanelTop(shot, argc > 3 ? std::max(1, std::atoi(argv[3])) : 1);
        if (top < 0) return 1;
        std::printf("%d\n", top);
        return 0;
    }
    const bool withFile = mode == "render" || mode == "compare" || mode == "overview" || mode == "locate";
    if (!withFile && mode != "info" && mode != "objects") return Usage();
    if (withFile && argc < 4) return Usage();
    if (mode == "overview" && argc < 6) return Usage();

    // The start-up of the editor, as the window does it.
    EditorSession session(PrintMessage);
    session.view().font.Init();
    if (!session.HasScreen()) {
        std::fprintf(stderr, "render_screen: no screen surface: %s\n", SDL_GetError());
        return 2;
    }

    const std::string cartridge = argv[2];
    if (cartridge != "-") session.Open(cartridge);
    if (!RunSteps(session, argc, argv, mode == "overview" ? 6 : withFile ? 4 : 3)) return 2;

    if (const Widget* map = session.view().widgets.Find(kMapWidget)) nameAreaLeft = map->x + map->viewWidth + 10;
    int result = 0;
    if (mode == "info") {
        PrintInfo(session);
    } else if (mode == "objects") {
        PrintObjects(session);
    } else if (mode == "overview") {
        session.DrawFrame();
        const Overview o = MakeOverview(session, std::atoi(argv[4]), std::atoi(argv[5]));
        result = o.width > 0 && WritePpm(argv[3], Image{o.width, o.height, o.rgb}) ? 0 : 2;
    } else if (mode == "render") {
        session.DrawFrame();
        result = WritePpm(argv[3], ScreenImage(session.ScreenSurface())) ? 0 : 2;
    } else {
        Image shot;
        if (!ReadPpm(argv[3], shot)) {
            std::printf("cannot read the screenshot %s as an 8-bit PPM\n", argv[3]);
            result = 2;
        } else {
            std::vector<Image> phases;
            for (int k = 0; k < kDashPhases; ++k) {
                session.DrawFrame();
                phases.push_back(ScreenImage(session.ScreenSurface()));
            }
            int left = 0, top = 0;
            if (mode == "compare") {
                result = Compare(shot, phases, argv[3]);
            } else if (LocatePanel(shot, phases, left, top)) {
                std::printf("%d %d\n", left, top);
            } else {
                std::printf("the panel is nowhere in %s\n", argv[3]);
                result = 1;
            }
        }
    }
    return result;
}
