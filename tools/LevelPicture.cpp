#include "tools/LevelPicture.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "level/LevelState.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/FileReplace.h"
#include "rom/RomImage.h"
#include "widgets/WidgetSet.h"

namespace {

constexpr int kSquareSize = 32;
constexpr int kBytesPerPixel = 3;  // the screen format: bytes red, green, blue

// Puts the core back to how the window leaves it after opening a file, keeping the banks.
void FreshEditorWith(std::vector<std::vector<uint8_t>> banks) {
    RestartEditor();
    if (banks.size() == size_t(kBankCount)) romImage.banks = std::move(banks);
    MarkCartridgeUsable();
}

bool CopyArea(SDL_Surface* surface, int width, int height, std::vector<uint8_t>& rgb) {
    if (!surface || surface->format->BytesPerPixel != kBytesPerPixel || surface->w < width ||
        surface->h < height) {
        return false;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    rgb.resize(size_t(width) * height * kBytesPerPixel);
    const auto* pixels = static_cast<const uint8_t*>(surface->pixels);
    const size_t row = size_t(width) * kBytesPerPixel;
    for (int y = 0; y < height; ++y) std::memcpy(rgb.data() + y * row, pixels + y * surface->pitch, row);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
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

// Only plain locals in here: libpng leaves by longjmp on errors.
bool EncodePng(const LevelPicture& picture, std::vector<uint8_t>& out, PngErrorText& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, AppendToBuffer, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t row = size_t(picture.width) * kBytesPerPixel;
    for (int y = 0; y < picture.height; ++y) png_write_row(png, picture.rgb.data() + y * row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

RenderStatus RenderLevel(int n, bool withObjects, LevelPicture& picture) {
    FreshEditorWith(std::move(romImage.banks));
    ShowLevel(n);
    if (!IsCartridgeUsable()) return RenderStatus::Damaged;
    const int width = levelState.header.width * kSquareSize;
    const int height = levelState.header.height * kSquareSize;
    if (width <= 0 || height <= 0) return RenderStatus::NoMap;
    if (withObjects) {
        objectList.ClearSelection();
        objectList.UpdateAndDraw();
        if (!IsCartridgeUsable()) return RenderStatus::Damaged;
    }
    // The objects are transient drawing: they exist only in the display surface.
    Widget* widget = widgetSet.Find(levelState.widgetName);
    if (!widget) return RenderStatus::NoSurface;
    SDL_Surface* surface = withObjects ? widget->displaySurface.get() : widget->baseSurface.get();
    LevelPicture result;
    if (!CopyArea(surface, width, height, result.rgb)) return RenderStatus::NoSurface;
    result.width = width;
    result.height = height;
    picture = std::move(result);
    return RenderStatus::Rendered;
}

bool WritePng(const std::string& path, const LevelPicture& picture, std::string& error) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != size_t(picture.width) * picture.height * kBytesPerPixel) {
        error = path + ": the picture is empty or malformed";
        return false;
    }
    std::vector<uint8_t> png;
    PngErrorText pngError;
    if (!EncodePng(picture, png, pngError)) {
        error = path + ": " + pngError.text;
        return false;
    }
    return ReplaceFile(path, png, error);
}
