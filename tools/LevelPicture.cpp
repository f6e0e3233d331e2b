#include "tools/LevelPicture.h"

#include <endian.h>
#include <malloc.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "level/ScreenLayout.h"
#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/FileIo.h"
#include "rom/RomImage.h"
#include "level/LevelView.h"
#include "widgets/WidgetSet.h"

namespace {

using Colour = LevelPicture::Colour;
constexpr int kBytesPerPixel = 3;  // the screen format: bytes red, green, blue
constexpr int kPaletteLimit = 256;
// zlib's default: on the demo, level 3 makes files half as large again and 9 takes five times as long.
constexpr int kZlibLevel = 6;
// Past every level: a session that reached it must start again before any picture.
constexpr int kBeyondReach = 1000;

// Palette entry numbers of the colours met so far: the number + 1 at [block of the colour's top
// 12 bits][its low 12 bits], 0 for a colour not met. Block 0 is all zero and shared by every
// top that no colour has, so a lookup is two loads and no search.
struct ColourNumbers {
    static constexpr uint32_t kBlock = 4096;
    std::vector<uint16_t> blockOf = std::vector<uint16_t>(kBlock, 0);
    std::vector<uint16_t> numbers = std::vector<uint16_t>(kBlock, 0);

    // Gives `colour` (red in the low byte) the next palette entry; false when the palette is full.
    bool Add(uint32_t colour, std::vector<Colour>& palette) {
        if (palette.size() == size_t(kPaletteLimit)) return false;
        uint16_t& block = blockOf[colour >> 12];
        if (block == 0) {
            block = uint16_t(numbers.size() / kBlock);
            numbers.resize(numbers.size() + kBlock, 0);
        }
        palette.push_back(Colour{uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
        numbers[size_t(block) * kBlock + (colour & 0xFFF)] = uint16_t(palette.size());
        return true;
    }
};

uint32_t ColourAt(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }
// ColourAt with one load, which reads the byte after the pixel too.
uint32_t ColourBefore(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return le32toh(v) & 0xFFFFFF;
}
uint64_t Load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
// Whether the `n` pixels from p (8 or 32) are one colour: each byte equals the one three after
// it, compared eight bytes at a time, the last eight overlapping the ones before.
template <int n>
bool OneColour(const uint8_t* p) {
    constexpr int kLast = n * kBytesPerPixel - 3 - 8;
    uint64_t differ = Load8(p + kLast) ^ Load8(p + kLast + 3);
    for (int k = 0; k < kLast; k += 8) differ |= Load8(p + k) ^ Load8(p + k + 3);
    return differ == 0;
}

// Indexes height rows of width pixels, the first at `pixels` and each `pitch` bytes after the
// one before, into one entry number per pixel; false when they have more colours than a
// palette holds.
bool IndexColours(const uint8_t* pixels, size_t pitch, int width, int height, std::vector<Colour>& palette,
                  std::vector<uint8_t>& indices) {
    indices.resize(size_t(width) * size_t(height));
    palette.clear();
    ColourNumbers table;
    // Plain locals: stores through `out` could otherwise alias the vectors' own pointers.
    const uint16_t* blockOf = table.blockOf.data();
    const uint16_t* numbers = table.numbers.data();
    auto find = [&](uint32_t colour) -> int {
        const uint16_t n = numbers[size_t(blockOf[colour >> 12]) * ColourNumbers::kBlock + (colour & 0xFFF)];
        if (n != 0) [[likely]] return n - 1;
        if (!table.Add(colour, palette)) return -1;
        blockOf = table.blockOf.data();
        numbers = table.numbers.data();
        return int(palette.size()) - 1;
    };
    // Eight pixels of one colour; false when the palette is full.
    auto eight = [&](const uint8_t* p, uint8_t* out) {
        if (OneColour<8>(p)) {
            const int n = find(ColourAt(p));
            if (n < 0) return false;
            std::memset(out, n, 8);
            return true;
        }
        for (int k = 0; k < 8; ++k) {
            const int n = find(ColourBefore(p + k * kBytesPerPixel));
            if (n < 0) return false;
            out[k] = uint8_t(n);
        }
        return true;
    };
    uint8_t* out = indices.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = pixels + size_t(y) * pitch;
        int x = 0;
        // Most of a level is one colour 32 pixels at a time (sky, walls), most of the rest eight
        // at a time (the insides of tiles). The row's last pixel goes below, as ColourBefore
        // reads past its pixel.
        for (; x + 32 < width; x += 32, p += 32 * kBytesPerPixel, out += 32) {
            if (OneColour<32>(p)) {
                const int n = find(ColourAt(p));
                if (n < 0) return false;
                std::memset(out, n, 32);
                continue;
            }
            for (int k = 0; k < 32; k += 8) {
                if (!eight(p + k * kBytesPerPixel, out + k)) return false;
            }
        }
        for (; x + 8 < width; x += 8, p += 8 * kBytesPerPixel, out += 8) {
            if (!eight(p, out)) return false;
        }
        for (; x < width; ++x, p += kBytesPerPixel, ++out) {
            const int n = find(ColourAt(p));
            if (n < 0) return false;
            *out = uint8_t(n);
        }
    }
    return true;
}

// The picture of `width` x `height` pixels at the top left of the surface, indexed when it
// has at most 256 colours; false when the surface does not hold it in the screen format.
bool TakePicture(SDL_Surface* surface, int width, int height, LevelPicture& picture) {
    if (!surface || surface->format->BytesPerPixel != kBytesPerPixel || surface->w < width ||
        surface->h < height) {
        return false;
    }
    SurfaceLock lock(surface);
    if (!lock.Usable()) return false;
    const auto* pixels = static_cast<const uint8_t*>(surface->pixels);
    const size_t pitch = size_t(surface->pitch);
    picture.width = width;
    picture.height = height;
    if (IndexColours(pixels, pitch, width, height, picture.palette, picture.pixels)) return true;
    picture.palette.clear();
    picture.pixels.clear();
    const size_t row = size_t(width) * kBytesPerPixel;
    picture.pixels.reserve(row * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = pixels + size_t(y) * pitch;
        picture.pixels.insert(picture.pixels.end(), from, from + row);
    }
    return true;
}

struct PngErrorText {
    char text[256] = "libpng cannot start";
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

// Row y of the picture, whose pixels are `bytesPerPixel` bytes each, with each pixel widened to
// `scale` pixels in `buffer` when scale is above 1.
const uint8_t* ScaledRow(const LevelPicture& picture, int bytesPerPixel, int scale, int y, uint8_t* buffer) {
    const size_t stride = size_t(picture.width) * size_t(bytesPerPixel);
    const uint8_t* source = picture.pixels.data() + size_t(y) * stride;
    if (scale == 1) return source;
    uint8_t* out = buffer;
    for (int x = 0; x < picture.width; ++x, source += bytesPerPixel) {
        for (int k = 0; k < scale; ++k, out += bytesPerPixel) std::memcpy(out, source, size_t(bytesPerPixel));
    }
    return buffer;
}

// The PNG file of a picture whose pixels are `bytesPerPixel` bytes each (1: palette entries),
// each pixel made a scale x scale square; false with libpng's reason in `error`.
// Only plain locals and references in here: libpng leaves by longjmp on errors.
bool EncodePng(const LevelPicture& picture, const std::vector<png_color>& palette, int bytesPerPixel, int scale,
               uint8_t* rowBuffer, std::vector<uint8_t>& png, PngErrorText& error) {
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
    if (!writer) return false;
    png_infop info = png_create_info_struct(writer);
    if (!info || setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(writer, &png, AppendToBuffer, FlushNothing);
    // Adaptive filtering gains nothing on flat tile colours and costs most of the encoding time.
    png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(writer, kZlibLevel);
    // Fewer, larger image data chunks: each costs a call to the output and a checksum pass.
    png_set_compression_buffer_size(writer, 1 << 20);
    const png_uint_32 width = png_uint_32(picture.width) * png_uint_32(scale);
    const png_uint_32 height = png_uint_32(picture.height) * png_uint_32(scale);
    png_set_IHDR(writer, info, width, height, 8, bytesPerPixel == 1 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (bytesPerPixel == 1) png_set_PLTE(writer, info, palette.data(), int(palette.size()));
    png_write_info(writer, info);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = ScaledRow(picture, bytesPerPixel, scale, y, rowBuffer);
        for (int k = 0; k < scale; ++k) png_write_row(writer, row);
    }
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return true;
}

// EncodePng with the palette and row buffer it needs.
bool Encode(const LevelPicture& picture, int bytesPerPixel, int scale, std::vector<uint8_t>& png, PngErrorText& error) {
    std::vector<png_color> palette;
    for (const Colour& c : picture.palette) palette.push_back(png_color{c[0], c[1], c[2]});
    std::vector<uint8_t> rowBuffer(scale > 1 ? size_t(picture.width) * size_t(scale) * size_t(bytesPerPixel) : 0);
    return EncodePng(picture, palette, bytesPerPixel, scale, rowBuffer.data(), png, error);
}

}  // namespace

LevelPainter::LevelPainter(const std::vector<std::vector<uint8_t>>& banks) {
    RomImage rom;
    rom.banks = banks;
    file_ = rom.CartridgeBytes();
    // Every picture allocates and frees pictures of a few megabytes; by default glibc hands such
    // blocks back to the system, so each picture faulted fresh zeroed pages in again.
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

void LevelPainter::Restart() {
    // No screen: a picture is the map widget's own, and the name that each showing draws there
    // would only cost time.
    session_ = std::make_unique<EditorSession>(MessageSink{}, EditorSession::Screen::Borrowed);
    session_->OpenBytes(file_, -1);
    reached_ = -1;
}

RenderStatus LevelPainter::Render(int n, bool withObjects, LevelPicture& picture) {
    const int before = NextLevel(n, -1);
    // The session holds what the keys leave on the way to `before`, or must start again.
    if (!session_ || reached_ > before) Restart();
    // The levels on the way are loaded, never drawn.
    while (reached_ < before) {
        const int next = reached_ < 0 ? 0 : NextLevel(reached_, +1);
        if (next < 0) break;
        session_->LoadLevel(next);
        reached_ = next;
    }
    // Each picture is drawn as the first one after opening would be, whatever damage came before.
    session_->ClearDamage();
    const bool painted = session_->PaintLevelPicture(n, withObjects);
    // Level 16 is no step of the keys: what its load left must not reach the next picture.
    reached_ = (before < 0 ? 0 : NextLevel(before, +1)) == n ? n : kBeyondReach;
    if (!painted) return RenderStatus::Damaged;
    const LevelHeader& header = session_->state().level.header;
    const int width = header.width * kSquareSize;
    const int height = header.height * kSquareSize;
    if (width <= 0 || height <= 0) return RenderStatus::NoMap;
    const Widget* widget = session_->view().widgets.Find(kMapWidget);
    LevelPicture result;
    if (!widget || !TakePicture(widget->baseSurface.get(), width, height, result)) return RenderStatus::NoSurface;
    picture = std::move(result);
    return RenderStatus::Rendered;
}

std::vector<uint8_t> LevelPicture::Rgb() const {
    if (palette.empty()) return pixels;
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * kBytesPerPixel);
    for (uint8_t entry : pixels) {
        const Colour colour = entry < palette.size() ? palette[entry] : Colour{};
        rgb.insert(rgb.end(), colour.begin(), colour.end());
    }
    return rgb;
}

bool PngBytes(const LevelPicture& picture, int scale, std::vector<uint8_t>& png, std::string& error) {
    const size_t count = size_t(std::max(picture.width, 0)) * size_t(std::max(picture.height, 0));
    const bool indexed = !picture.palette.empty();
    auto entriesFit = [&] {
        uint8_t top = 0;
        for (uint8_t entry : picture.pixels) top = std::max(top, entry);
        return top < picture.palette.size();
    };
    if (count == 0 || picture.palette.size() > size_t(kPaletteLimit) ||
        picture.pixels.size() != count * (indexed ? 1 : kBytesPerPixel) || (indexed && !entriesFit())) {
        error = "the picture is empty or malformed";
        return false;
    }
    if (scale < 1 || scale > kMaxScale) {
        error = "the scale " + std::to_string(scale) + " is not 1 to " + std::to_string(kMaxScale);
        return false;
    }
    if (int64_t(picture.width) * scale > std::numeric_limits<int32_t>::max() ||
        int64_t(picture.height) * scale > std::numeric_limits<int32_t>::max()) {
        error = "the picture is too large for a PNG file";
        return false;
    }
    png.clear();
    png.reserve(count / 8 + 1024);
    PngErrorText reason;
    bool encoded;
    if (indexed) {
        encoded = Encode(picture, 1, scale, png, reason);
    } else {
        // An RGB picture with few enough colours is written as a palette PNG all the same.
        LevelPicture paletted;
        paletted.width = picture.width;
        paletted.height = picture.height;
        if (IndexColours(picture.pixels.data(), size_t(picture.width) * kBytesPerPixel, picture.width, picture.height,
                         paletted.palette, paletted.pixels)) {
            encoded = Encode(paletted, 1, scale, png, reason);
        } else {
            encoded = Encode(picture, kBytesPerPixel, scale, png, reason);
        }
    }
    if (!encoded) {
        error = reason.text;
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const LevelPicture& picture, int scale, std::string& error) {
    std::vector<uint8_t> png;
    if (!PngBytes(picture, scale, png, error)) {
        error = path + ": " + error;
        return false;
    }
    // The picture's name is the program's own choice: a link planted there is replaced, not followed.
    return ReplaceFile(path, png, error, nullptr, LinkRule::Replace);
}
