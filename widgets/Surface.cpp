/*
 * Creates surfaces and draws into them: fills, 8 by 8 tiles, repeated colour rows and blits. Most
 * drawing functions follow one path: clip the rectangle to the surface, note it when the target is
 * the surface of the given ScreenWrites, lock, then store pixels or copy whole rows.
 * ResizeStoredSurface instead manages a surface whose pixels live in a PixelStore, so the surface
 * header has to be replaced before that memory goes away.
 */
#include "widgets/Surface.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/mman.h>
#endif

#include "widgets/ScreenDamage.h"

namespace {

// Red sits in the lowest byte, the same layout MapRGB builds, so its colours can be stored in
// surfaces with these masks without asking SDL to map them.
constexpr Uint32 kRedMask = 0x0000FF;
constexpr Uint32 kGreenMask = 0x00FF00;
constexpr Uint32 kBlueMask = 0xFF0000;
constexpr int kScreenBits = 24;

// Checks no bounds: callers clip the coordinates and lock the surface first. The 64-bit y makes
// the offset a 64-bit product.
uint8_t* PixelAddress(SDL_Surface* surface, int64_t x, int64_t y) {
    return static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel;
}

}  // namespace

void ReleaseSdlThreadState() {
#ifdef _WIN32
    SDL_TLSCleanup();  // the Windows build links SDL 2 itself
#else
    // Looked up at run time: the build knows only the SDL 1.2 API, and a real SDL 1.2 has no such call.
    void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only when the library is already in the process, so this never
    // loads SDL 2 by itself. A handle that is found adds a reference, which dlclose gives back.
    if (!sdl2) return;
    if (auto cleanup = reinterpret_cast<void (*)()>(dlsym(sdl2, "SDL_TLSCleanup"))) cleanup();
    dlclose(sdl2);
#endif
}

// Writes the low bytes of the colour in the machine's byte order, so the masks read them back
// correctly at each depth. The 2 and 4 byte cases go through memcpy because p need not be aligned.
void StorePixel(uint8_t* p, int bytesPerPixel, Uint32 colour) {
    switch (bytesPerPixel) {
    case 1:
        *p = uint8_t(colour);
        break;
    case 2: {
        Uint16 v = Uint16(colour);
        std::memcpy(p, &v, 2);
        break;
    }
    case 3:
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        p[0] = uint8_t(colour);
        p[1] = uint8_t(colour >> 8);
        p[2] = uint8_t(colour >> 16);
#else
        p[0] = uint8_t(colour >> 16);
        p[1] = uint8_t(colour >> 8);
        p[2] = uint8_t(colour);
#endif
        break;
    default:
        std::memcpy(p, &colour, 4);
        break;
    }
}

namespace {

// Tells whether rows can be copied as plain bytes. Pass the source first: only its colour key and
// alpha flags are checked, as those change what a blit writes. Depths of 8 bits or less are
// refused because equal palette indices can mean different colours.
bool SameRawFormat(const SDL_Surface* a, const SDL_Surface* b) {
    const SDL_PixelFormat* fa = a->format;
    const SDL_PixelFormat* fb = b->format;
    return fa->BitsPerPixel == fb->BitsPerPixel && fa->BytesPerPixel == fb->BytesPerPixel && fa->BitsPerPixel > 8 &&
           fa->Rmask == fb->Rmask && fa->Gmask == fb->Gmask && fa->Bmask == fb->Bmask && fa->Amask == fb->Amask &&
           (a->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) == 0;
}

// SDL 1.2 rectangles have 16-bit fields, so ToSdlRect must be given only what passes here: an x of
// 40000 would wrap to -25536.
bool FitsSdlRect(const ClipRect& r) {
    return r.x >= std::numeric_limits<Sint16>::min() && r.x <= std::numeric_limits<Sint16>::max() &&
           r.y >= std::numeric_limits<Sint16>::min() && r.y <= std::numeric_limits<Sint16>::max() &&
           r.width <= std::numeric_limits<Uint16>::max() && r.height <= std::numeric_limits<Uint16>::max();
}

SDL_Rect ToSdlRect(const ClipRect& r) {
    return SDL_Rect{Sint16(r.x), Sint16(r.y), Uint16(r.width), Uint16(r.height)};
}

}  // namespace

SurfacePtr CreateScreenSurface(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    return SurfacePtr(SDL_CreateRGBSurface(0, width, height, kScreenBits, kRedMask, kGreenMask, kBlueMask, 0));
}

SurfacePtr CreateSurfaceLike(int width, int height) {
    if (width < 0 || height < 0) return nullptr;
    return SurfacePtr(SDL_CreateRGBSurface(SDL_ANYFORMAT, width, height, kScreenBits, kRedMask, kGreenMask, kBlueMask, 0));
}

// The old memory goes first, so a failed call leaves the store empty. New memory arrives zeroed
// from the system, and ResizeStoredSurface counts on that for added rows and columns. Size 0
// succeeds with no memory, as neither system call accepts it.
bool PixelStore::Allocate(size_t size) {
    Release();
    if (size == 0) return true;
#ifdef _WIN32
    void* mapped = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!mapped) return false;
#else
    // Every page is painted right after: taking them all at once spares a fault per page.
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped == MAP_FAILED) return false;
#endif
    data_ = static_cast<uint8_t*>(mapped);
    size_ = size;
    return true;
}

void PixelStore::Release() {
#ifdef _WIN32
    if (data_) VirtualFree(data_, 0, MEM_RELEASE);
#else
    // munmap needs the mapped length, so size_ must still hold it here; VirtualFree with
    // MEM_RELEASE requires 0 instead.
    if (data_) munmap(data_, size_);
#endif
    data_ = nullptr;
    size_ = 0;
}

// Returns early when nothing changes, moves to a fresh store when the present one cannot serve,
// and otherwise lays the surface out again within the store. With keepPixels a failure leaves the
// old surface and store as they were; without it, a failure after the old memory was released
// leaves both empty. Without keepPixels the pixels may hold old contents, so the caller has to
// paint them all.
bool ResizeStoredSurface(PixelStore& store, SurfacePtr& surface, int width, int height, bool keepPixels) {
    if (width < 0 || height < 0) return false;
    const Uint8 bits = kScreenBits;
    const Uint32 masks[4] = {kRedMask, kGreenMask, kBlueMask, 0};
    SDL_Surface* old = surface.get();
    // A surface with pixels of its own does not count as stored, even when its size matches, and
    // gets moved into the store.
    const bool inStore = old && !store.empty() && old->pixels == store.data();
    if (!keepPixels && inStore && old->w == width && old->h == height && old->format->BitsPerPixel == bits &&
        old->format->Rmask == masks[0] && old->format->Gmask == masks[1] && old->format->Bmask == masks[2] &&
        old->format->Amask == masks[3]) {
        return true;
    }
    const int bytesPerPixel = (bits + 7) / 8;
    // SDL's own row alignment.
    const size_t pitch = (size_t(width) * size_t(bytesPerPixel) + 3) & ~size_t(3);
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16, so 3 rows
    // take 48.
    const size_t size = pitch * size_t(height);
    auto make = [&](void* pixels) {
        return SurfacePtr(SDL_CreateRGBSurfaceFrom(pixels, width, height, bits, int(pitch), masks[0], masks[1], masks[2],
                                                   masks[3]));
    };
    // SDL's size limits, asked before any memory is spent on them.
    static uint8_t probeByte;
    // Only a header is made around the byte and dropped again, with no pixel read or written. A
    // size SDL refuses thus fails while the old surface is still whole.
    if (!make(&probeByte)) return false;

    // Taken now because the branch below may free `old`. keptBytes counts in the old depth, which
    // is also the new one wherever it is used.
    const size_t oldPitch = old ? size_t(old->pitch) : 0;
    const size_t keptBytes = old ? size_t(std::min(old->w, width)) * size_t(old->format->BytesPerPixel) : 0;
    const int keptRows = old ? std::min(old->h, height) : 0;
    if (!inStore || size > store.size() || (old && old->format->BytesPerPixel != bytesPerPixel)) {
        PixelStore fresh;
        // When pixels are kept, the new store is never smaller than the one it replaces.
        size_t freshSize = std::max(size, store.size());
        if (!keepPixels) {
            // Nothing is kept: the old pixels go first, so old and new never take memory at once.
            freshSize = size;
            surface.reset();
            store.Release();
        }
        if (!fresh.Allocate(freshSize)) return false;
        SurfacePtr made = make(fresh.data());
        if (!made) return false;
        // Without keepPixels `old` has already been freed, so that flag must be tested before
        // `old` is followed. Pixels of another depth are dropped, leaving the new surface zeroed.
        if (keepPixels && old && old->format->BytesPerPixel == bytesPerPixel) {
            SurfaceLock lock(old);
            if (lock.Usable()) {
                for (int j = 0; j < keptRows; ++j) {
                    std::memcpy(fresh.data() + size_t(j) * pitch, static_cast<uint8_t*>(old->pixels) + size_t(j) * oldPitch, keptBytes);
                }
            }
        }
        surface = std::move(made);  // frees the old header before its pixels go
        store.swap(fresh);
        return true;
    }
    uint8_t* base = store.data();
    SurfacePtr made = make(base);
    if (!made) return false;
    // Only the padding at the row ends is cleared here; the pixels keep whatever bytes the store
    // held.
    if (!keepPixels) {
        const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
        if (pitch > rowBytes) {
            for (int j = 0; j < height; ++j) std::memset(base + size_t(j) * pitch + rowBytes, 0, pitch - rowBytes);
        }
        surface = std::move(made);
        return true;
    }
    // Rows move within the store: toward the end from the last row when rows get longer, toward
    // the start from the first row otherwise, so no row is overwritten before it has moved.
    auto moveRow = [&](int j) {
        // A row's old and new places can overlap, hence memmove. The clearing after it covers new
        // columns as well as padding.
        std::memmove(base + size_t(j) * pitch, base + size_t(j) * oldPitch, keptBytes);
        std::memset(base + size_t(j) * pitch + keptBytes, 0, pitch - keptBytes);
    };
    // Going from width 2 to 4 lengthens the pitch from 8 to 12. Row 0 clears bytes 6 to 11, where
    // old row 1 began at byte 8, so row 1 has to move to byte 12 first.
    if (pitch > oldPitch) {
        for (int j = keptRows - 1; j >= 0; --j) moveRow(j);
    } else {
        for (int j = 0; j < keptRows; ++j) moveRow(j);
    }
    // The store can still hold rows of an earlier, taller surface, so added rows are cleared. When
    // the height did not grow, the length is 0.
    std::memset(base + size_t(keptRows) * pitch, 0, size - size_t(keptRows) * pitch);
    surface = std::move(made);
    return true;
}

// MapRGB(1, 2, 3) gives 0x030201. Each part is widened before its shift so no bits are lost.
Uint32 MapRGB(Uint8 r, Uint8 g, Uint8 b) { return Uint32(r) | Uint32(g) << 8 | Uint32(b) << 16; }

// The result is either wholly inside the surface or an empty rectangle at the origin. An x of -3
// with width 8 becomes x 0 with width 5.
ClipRect ClipToSurface(ClipRect rect, int64_t surfaceWidth, int64_t surfaceHeight) {
    if (rect.Empty()) return ClipRect{};
    int64_t left = std::max<int64_t>(rect.x, 0);
    int64_t top = std::max<int64_t>(rect.y, 0);
    int64_t right = std::min<int64_t>(rect.x + rect.width, surfaceWidth);
    int64_t bottom = std::min<int64_t>(rect.y + rect.height, surfaceHeight);
    if (right <= left || bottom <= top) return ClipRect{};
    return ClipRect{left, top, right - left, bottom - top};
}

void FillSurfaceRect(SDL_Surface* surface, Uint32 colour, int64_t x, int64_t y, int64_t width, int64_t height,
                     ScreenWrites* screen) {
    if (!surface) return;
    // Sizes come from int32 arguments, so x + width cannot overflow 64 bits.
    ClipRect r = ClipToSurface(ClipRect{x, y, width, height}, surface->w, surface->h);
    if (r.Empty()) return;
    if (screen && surface == screen->surface) screen->Note(r);
    SurfaceLock lock(surface);
    if (!lock.Usable()) return;
    const int bpp = surface->format->BytesPerPixel;
    uint8_t* row = PixelAddress(surface, r.x, r.y);
    // Only the first row is built pixel by pixel; the others are copies of it. They copy rowBytes
    // rather than the pitch, which would also touch pixels beside the rectangle.
    for (int64_t i = 0; i < r.width; ++i) StorePixel(row + i * bpp, bpp, colour);
    const size_t rowBytes = size_t(r.width) * size_t(bpp);
    for (int64_t j = 1; j < r.height; ++j) std::memcpy(row + j * surface->pitch, row, rowBytes);
}

// Bit row * 8 + column of the mask decides whether that pixel is painted, with bit 0 at the top
// left. Pixels with a clear bit stay as they are, yet the whole clipped tile is noted.
void PutSurfaceTile(SDL_Surface* surface, const Uint32 colours[64], uint64_t mask, int64_t x, int64_t y,
                    ScreenWrites* screen) {
    if (!surface || mask == 0) return;
    ClipRect r = ClipToSurface(ClipRect{x, y, 8, 8}, surface->w, surface->h);
    if (r.Empty()) return;
    if (screen && surface == screen->surface) screen->Note(r);
    SurfaceLock lock(surface);
    if (!lock.Usable()) return;
    const int bpp = surface->format->BytesPerPixel;
    for (int64_t py = r.y; py < r.y + r.height; ++py) {
        const int64_t row = py - y;
        uint8_t* line = PixelAddress(surface, 0, py);
        for (int64_t px = r.x; px < r.x + r.width; ++px) {
            // Counted from the unclipped corner, so a cut tile keeps its pattern: with x = -3,
            // surface column 0 is tile column 3, and in row 2 it uses bit 19. Clipping keeps the
            // index within 0 to 63.
            const int64_t i = row * 8 + (px - x);
            if (mask >> i & 1) StorePixel(line + px * bpp, bpp, colours[i]);
        }
    }
}

// `colours` holds `rows` rows of `width` colours each, repeated downward until `height` is filled.
// The width must be the unclipped one, as it is also the stride of the array.
void PutSurfaceRows(SDL_Surface* surface, const Uint32* colours, int64_t rows, int64_t x, int64_t y, int64_t width,
                    int64_t height, ScreenWrites* screen) {
    if (!surface || rows <= 0) return;
    const ClipRect r = ClipToSurface(ClipRect{x, y, width, height}, surface->w, surface->h);
    if (r.Empty()) return;
    if (screen && surface == screen->surface) screen->Note(r);
    SurfaceLock lock(surface);
    if (!lock.Usable()) return;
    const int bpp = surface->format->BytesPerPixel;
    const size_t rowBytes = size_t(r.width) * size_t(bpp);
    for (int64_t py = r.y; py < r.y + r.height; ++py) {
        uint8_t* line = PixelAddress(surface, r.x, py);
        // A row painted `rows` rows above holds the same colours.
        if (py - rows >= r.y) {
            std::memcpy(line, PixelAddress(surface, r.x, py - rows), rowBytes);
            continue;
        }
        // The pattern starts at y even when its top is cut off: with y = -3 and two rows, surface
        // row 0 takes pattern row 3 % 2 = 1.
        const Uint32* from = colours + (py - y) % rows * width + (r.x - x);
        for (int64_t i = 0; i < r.width; ++i) StorePixel(line + i * bpp, bpp, from[i]);
    }
}

// The tile rows hold 3 bytes per pixel and are copied unconverted, so a surface of another depth
// is left untouched. No write is noted here.
void PutSurfaceTileRows(SDL_Surface* surface, const TileRows& rows, uint64_t mask, int64_t x, int64_t y) {
    if (!surface || mask == 0 || surface->format->BytesPerPixel != 3) return;
    TileRowWriter(surface).Put(rows, mask, x, y);
}

void TileRowWriter::PutClipped(const TileRows& rows, uint64_t mask, int64_t x, int64_t y) {
    if (mask == 0) return;
    ClipRect r = ClipToSurface(ClipRect{x, y, 8, 8}, surface_->w, surface_->h);
    if (r.Empty()) return;
    const int64_t firstColumn = r.x - x;
    const size_t spanBytes = size_t(r.width) * 3;
    // The columns of one tile row that lie inside the surface.
    const unsigned inside = ((1u << r.width) - 1) << firstColumn;
    for (int64_t py = r.y; py < r.y + r.height; ++py) {
        const int64_t row = py - y;
        const uint8_t* from = rows + row * kTileRowBytes;
        uint8_t* to = pixels_ + py * pitch_;
        // With x = -3, five columns from column 3 on are visible, so `inside` is 0xF8 and mask
        // bits for the cut columns are dropped.
        const unsigned painted = unsigned(mask >> (row * 8)) & inside;
        // All eight bits can be set only when no column was cut, so x itself is a valid column
        // here.
        if (painted == 0xFF) {
            std::memcpy(to + x * 3, from, kTileRowBytes);  // a constant size the compiler inlines
            continue;
        }
        if (painted == inside) {
            std::memcpy(to + r.x * 3, from + firstColumn * 3, spanBytes);
            continue;
        }
        // Each pass paints the lowest set bit's column and clears that bit: 0x14 paints column 2,
        // then column 4. A row with no bits does nothing.
        for (unsigned bits = painted; bits; bits &= bits - 1) {
            const int column = __builtin_ctz(bits);
            std::memcpy(to + (x + column) * 3, from + column * 3, 3);
        }
    }
}

// Cuts the source rectangle to its surface and moves the destination along, so the remaining
// pixels land where they would have anyway. A source x of -4 with width 10 and dstX 20 becomes x
// 0, width 6 and dstX 24. The size can come out zero or negative, which the caller must check.
void ClipBlitSource(ClipRect& source, int64_t sourceWidth, int64_t sourceHeight, int64_t& dstX, int64_t& dstY) {
    if (source.x < 0) {
        source.width += source.x;
        dstX -= source.x;
        source.x = 0;
    }
    source.width = std::min<int64_t>(source.width, sourceWidth - source.x);
    if (source.y < 0) {
        source.height += source.y;
        dstY -= source.y;
        source.y = 0;
    }
    source.height = std::min<int64_t>(source.height, sourceHeight - source.y);
}

// Clips against the source, then the target, and copies in one of three ways: differing rows only
// for the screen, plain rows for equal formats, or SDL's own blit. The result is the clipped place
// on the target, whether or not any pixel there changed; with a null surface it is the unclipped
// place.
ClipRect BlitSurfaceRect(SDL_Surface* source, ClipRect sourceRect, SDL_Surface* target, int64_t dstX, int64_t dstY,
                         ScreenWrites* screen) {
    if (!source || !target) return ClipRect{dstX, dstY, sourceRect.width, sourceRect.height};
    ClipBlitSource(sourceRect, source->w, source->h, dstX, dstY);
    int64_t srcX = sourceRect.x;
    int64_t srcY = sourceRect.y;
    int64_t w = sourceRect.width;
    int64_t h = sourceRect.height;
    // The destination against the target surface.
    if (dstX < 0) {
        w += dstX;
        srcX -= dstX;
        dstX = 0;
    }
    w = std::min<int64_t>(w, target->w - dstX);
    if (dstY < 0) {
        h += dstY;
        srcY -= dstY;
        dstY = 0;
    }
    h = std::min<int64_t>(h, target->h - dstY);
    if (w <= 0 || h <= 0) return ClipRect{dstX, dstY, 0, 0};

    ClipRect landed{dstX, dstY, w, h};
    if (SameRawFormat(source, target)) {
        SurfaceLock sourceLock(source);
        SurfaceLock targetLock(target);
        if (!sourceLock.Usable() || !targetLock.Usable()) {
            if (screen && target == screen->surface) screen->Note(landed);
            return landed;
        }
        const int bpp = source->format->BytesPerPixel;
        const size_t rowBytes = size_t(w) * bpp;
        // A blit within one surface is kept out because this path copies with memcpy, which must
        // not be given overlapping bytes.
        if (screen && target == screen->surface && source != target) {
            // Most of what a composition copies is already on the screen (objects drawn again
            // where they were): only rows that differ are copied, and only their span noted.
            int64_t left = w, right = 0, top = h, bottom = 0;
            for (int64_t j = 0; j < h; ++j) {
                auto* to = static_cast<uint8_t*>(PixelAddress(target, dstX, dstY + j));
                const auto* from = static_cast<const uint8_t*>(PixelAddress(source, srcX, srcY + j));
                if (std::memcmp(to, from, rowBytes) == 0) continue;
                // The row is known to differ, so both scans stop within it without a bounds check.
                size_t first = 0, last = rowBytes;
                while (to[first] == from[first]) ++first;
                while (to[last - 1] == from[last - 1]) --last;
                std::memcpy(to + first, from + first, last - first);
                // Bytes become whole pixels, the start rounded down and the end up: at 3 bytes per
                // pixel, first 4 and last 8 give left 1 and right 3.
                left = std::min<int64_t>(left, int64_t(first) / bpp);
                right = std::max<int64_t>(right, (int64_t(last) + bpp - 1) / bpp);
                top = std::min(top, j);
                bottom = j + 1;
            }
            // When no row differed, left is still w and right still 0, which gives the empty
            // rectangle. Otherwise one box spans every differing row, including equal rows between
            // them.
            const ClipRect changed = right > left ? ClipRect{dstX + left, dstY + top, right - left, bottom - top}
                                                  : ClipRect{dstX, dstY, 0, 0};
            // An unchanged blit still counts toward the extent, but adds no area to repaint.
            screen->Note(landed, changed);
            return landed;
        }
        if (screen && target == screen->surface) screen->Note(landed);
        // Rows of two surfaces never overlap; only a blit within one surface needs memmove.
        auto copyRow = source == target ? std::memmove : std::memcpy;
        for (int64_t j = 0; j < h; ++j) {
            copyRow(PixelAddress(target, dstX, dstY + j), PixelAddress(source, srcX, srcY + j), rowBytes);
        }
    } else {
        if (screen && target == screen->surface) screen->Note(landed);
        // Conversions and colour keys are SDL's job; the rectangles are inside both surfaces.
        ClipRect from{srcX, srcY, w, h};
        if (!FitsSdlRect(from) || !FitsSdlRect(landed)) return landed;
        SDL_Rect src = ToSdlRect(from);
        SDL_Rect dst = ToSdlRect(landed);
        // SDL may write its clipped rectangle back into dst; that is a separate copy, so `landed`
        // stays as computed.
        SDL_UpperBlit(source, &src, target, &dst);
    }
    return landed;
}
