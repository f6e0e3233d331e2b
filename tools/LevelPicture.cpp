#include "tools/LevelPicture.h"

#include <malloc.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/FileIo.h"
#include "rom/RomImage.h"
#include "widgets/WidgetSet.h"

namespace {

constexpr int kSquareSize = 32;
constexpr int kBytesPerPixel = 3;  // the screen format: bytes red, green, blue
constexpr int kPaletteLimit = 256;
// zlib's default: on the demo, level 3 makes files half as large again and 9 takes five times as long.
constexpr int kZlibLevel = 6;

bool CopyArea(SDL_Surface* surface, int width, int height, std::vector<uint8_t>& rgb) {
    if (!surface || surface->format->BytesPerPixel != kBytesPerPixel || surface->w < width ||
        surface->h < height) {
        return false;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    // Appended row by row rather than resized and then copied: zeroing first would cost a pass.
    rgb.clear();
    rgb.reserve(size_t(width) * height * kBytesPerPixel);
    const auto* pixels = static_cast<const uint8_t*>(surface->pixels);
    const size_t row = size_t(width) * kBytesPerPixel;
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = pixels + size_t(y) * size_t(surface->pitch);
        rgb.insert(rgb.end(), from, from + row);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

// The picture as palette entries and one entry number per pixel; false when it has more
// colours than a palette holds.
bool IndexColours(const LevelPicture& picture, std::vector<png_color>& palette, std::vector<uint8_t>& indices) {
    constexpr uint32_t kSlots = 1024;  // open addressing, at most a quarter full
    std::vector<uint32_t> keys(kSlots, 0);  // colour + 1; 0 is a free slot
    std::vector<uint8_t> entries(kSlots, 0);
    const size_t count = size_t(picture.width) * size_t(picture.height);
    palette.clear();
    indices.resize(count);
    const uint8_t* p = picture.rgb.data();
    uint32_t lastKey = 0;
    uint8_t lastEntry = 0;
    uint8_t lastEight[8 * kBytesPerPixel] = {};  // eight pixels of the last colour
    size_t i = 0;
    while (i < count) {
        // Flat stretches (sky, walls) go eight pixels at a time while they keep the last colour.
        if (count - i >= 8 && lastKey != 0 && std::memcmp(p, lastEight, sizeof lastEight) == 0) {
            std::memset(&indices[i], lastEntry, 8);
            i += 8, p += sizeof lastEight;
            continue;
        }
        const uint32_t key = (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) + 1;
        if (key != lastKey) {
            uint32_t slot = (key * 2654435761u) >> 22;
            while (keys[slot] != 0 && keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
            if (keys[slot] == 0) {
                if (palette.size() == size_t(kPaletteLimit)) return false;
                keys[slot] = key;
                entries[slot] = uint8_t(palette.size());
                palette.push_back(png_color{p[0], p[1], p[2]});
            }
            lastKey = key;
            lastEntry = entries[slot];
            for (size_t k = 0; k < sizeof lastEight; k += kBytesPerPixel) std::memcpy(lastEight + k, p, kBytesPerPixel);
        }
        indices[i] = lastEntry;
        ++i, p += kBytesPerPixel;
    }
    return true;
}

struct PngErrorText {
    char text[256] = "";
};

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

void AppendToBuffer(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void FlushNothing(png_structp) {}

// What EncodeRows writes: source rows of `width` pixels of `bytesPerPixel` bytes, each pixel
// widened to `scale` and each row repeated `scale` times through `rowBuffer`.
struct PngRows {
    int width = 0;
    int height = 0;
    int scale = 1;
    int bytesPerPixel = kBytesPerPixel;
    const uint8_t* pixels = nullptr;
    const png_color* palette = nullptr;  // null: RGB pixels
    int paletteSize = 0;
    uint8_t* rowBuffer = nullptr;        // width * scale * bytesPerPixel bytes
};

const uint8_t* ScaledRow(const PngRows& rows, int y) {
    const size_t stride = size_t(rows.width) * size_t(rows.bytesPerPixel);
    const uint8_t* source = rows.pixels + size_t(y) * stride;
    if (rows.scale == 1) return source;
    uint8_t* out = rows.rowBuffer;
    for (int x = 0; x < rows.width; ++x, source += rows.bytesPerPixel) {
        for (int k = 0; k < rows.scale; ++k, out += rows.bytesPerPixel) std::memcpy(out, source, size_t(rows.bytesPerPixel));
    }
    return rows.rowBuffer;
}

// Only plain locals in here: libpng leaves by longjmp on errors.
bool EncodeRows(const PngRows& rows, std::vector<uint8_t>& out, PngErrorText& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, AppendToBuffer, FlushNothing);
    // Adaptive filtering gains nothing on flat tile colours and costs most of the encoding time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kZlibLevel);
    const png_uint_32 width = png_uint_32(rows.width) * png_uint_32(rows.scale);
    const png_uint_32 height = png_uint_32(rows.height) * png_uint_32(rows.scale);
    png_set_IHDR(png, info, width, height, 8, rows.palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (rows.palette) png_set_PLTE(png, info, rows.palette, rows.paletteSize);
    png_write_info(png, info);
    for (int y = 0; y < rows.height; ++y) {
        const uint8_t* row = ScaledRow(rows, y);
        for (int k = 0; k < rows.scale; ++k) png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

LevelPainter::LevelPainter() : banks_(romImage.banks) {
    // Every picture allocates and frees pictures of a few megabytes; by default glibc hands such
    // blocks back to the system, so each picture faulted fresh zeroed pages in again.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

void LevelPainter::FreshEditor() {
    // RestartEditor, except that the map widget goes on as it does in the editor from level to
    // level, with the memory of its pictures: mapping fresh pages for every picture cost more
    // than drawing it. Its start-up size comes back when BuildWidgets finds it, and each load
    // repaints all of its pixels. What no composition takes back here is dropped.
    std::vector<Widget> map;
    if (Widget* w = widgetSet.Find(levelState.widgetName)) {
        w->transientRects.clear();
        widgetSet.SetTransientDrawing(*w);
        map.push_back(std::move(*w));
    }
    ResetEditorState();
    widgetSet.widgets = std::move(map);
    BuildWidgets();
    if (banks_.size() == size_t(kBankCount)) romImage.banks = banks_;
    if (!tiles_.empty()) patternTables.background = tiles_;
    MarkCartridgeUsable();
}

void LevelPainter::Reach(int level) {
    if (reached_ > level) {
        reached_ = -1;
        tiles_.clear();
    }
    if (reached_ == level) return;
    FreshEditor();
    // The levels on the way are loaded, never drawn; the widgets wait for the next picture.
    std::vector<Widget> widgets = std::move(widgetSet.widgets);
    widgetSet.widgets.clear();
    while (reached_ < level) {
        const int next = reached_ < 0 ? 0 : NextLevel(reached_, +1);
        if (next < 0) break;
        ShowLevel(next);
        reached_ = next;
    }
    tiles_ = patternTables.background;
    widgetSet.widgets = std::move(widgets);
}

RenderStatus LevelPainter::Render(int n, bool withObjects, LevelPicture& picture) {
    const int before = NextLevel(n, -1);
    Reach(before);
    FreshEditor();
    // The square picker is never part of a picture: without its widget the load paints none of it.
    std::erase_if(widgetSet.widgets, [](const Widget& w) { return w.name != levelState.widgetName; });
    ShowLevel(n);
    if ((before < 0 ? 0 : NextLevel(before, +1)) == n) {
        tiles_ = patternTables.background;
        reached_ = n;
    }
    if (!IsCartridgeUsable()) return RenderStatus::Damaged;
    const int width = levelState.header.width * kSquareSize;
    const int height = levelState.header.height * kSquareSize;
    if (width <= 0 || height <= 0) return RenderStatus::NoMap;
    Widget* widget = widgetSet.Find(levelState.widgetName);
    if (!widget) return RenderStatus::NoSurface;
    // The objects are transient drawing: they exist only in the display window, which for a
    // picture is widened to the whole content while they are drawn and copied.
    const int32_t view[4] = {widget->scrollX, widget->scrollY, widget->viewWidth, widget->viewHeight};
    if (withObjects) {
        widget->scrollX = widget->scrollY = 0;
        widget->viewWidth = widget->contentWidth;
        widget->viewHeight = widget->contentHeight;
        objectList.ClearSelection();
        objectList.UpdateAndDraw();
    }
    widget = widgetSet.Find(levelState.widgetName);
    bool copied = false;
    LevelPicture result;
    if (widget && (!withObjects || widget->SyncWindow())) {
        SDL_Surface* surface = withObjects ? widget->displaySurface.get() : widget->baseSurface.get();
        copied = CopyArea(surface, width, height, result.rgb);
    }
    if (widget) {
        widget->scrollX = view[0], widget->scrollY = view[1];
        widget->viewWidth = view[2], widget->viewHeight = view[3];
    }
    if (withObjects && !IsCartridgeUsable()) return RenderStatus::Damaged;
    if (!widget || !copied) return RenderStatus::NoSurface;
    result.width = width;
    result.height = height;
    picture = std::move(result);
    return RenderStatus::Rendered;
}

bool WritePng(const std::string& path, const LevelPicture& picture, int scale, std::string& error) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != size_t(picture.width) * picture.height * kBytesPerPixel) {
        error = path + ": the picture is empty or malformed";
        return false;
    }
    if (scale < 1 || scale > kMaxScale) {
        error = path + ": the scale " + std::to_string(scale) + " is not 1 to " + std::to_string(kMaxScale);
        return false;
    }
    std::vector<png_color> palette;
    std::vector<uint8_t> indices;
    PngRows rows;
    rows.width = picture.width;
    rows.height = picture.height;
    rows.scale = scale;
    if (IndexColours(picture, palette, indices)) {
        rows.bytesPerPixel = 1;
        rows.pixels = indices.data();
        rows.palette = palette.data();
        rows.paletteSize = int(palette.size());
    } else {
        rows.pixels = picture.rgb.data();
    }
    std::vector<uint8_t> rowBuffer(size_t(picture.width) * size_t(scale) * size_t(rows.bytesPerPixel));
    rows.rowBuffer = rowBuffer.data();
    std::vector<uint8_t> png;
    png.reserve(size_t(picture.width) * size_t(picture.height) / 8 + 1024);
    PngErrorText pngError;
    if (!EncodeRows(rows, png, pngError)) {
        error = path + ": " + pngError.text;
        return false;
    }
    return ReplaceFile(path, png, error);
}
