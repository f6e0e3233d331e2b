// The screen surface, owned SDL surfaces, and the clipped pixel operations everything in the
// widget layer paints with.
//
// SDL_Rect has 16-bit fields, so coordinates taken from cartridge data (object x up to 65535,
// negative spans) would wrap around into view if handed to SDL as they are. The helpers below
// clip in 64-bit arithmetic first: a rectangle with a negative width or height is empty, and
// SDL only ever sees rectangles that already lie inside both surfaces.
#pragma once

#include <SDL/SDL.h>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 460;

// Every picture, the screen included, has one format: 24 bits, bytes red, green, blue.

struct ScreenWrites;

// Pixel memory of its own pages, mapped fresh (zero, and resident only once written) and
// returned to the system whole when freed, so pictures that come and go leave no heap behind.
class PixelStore {
public:
    PixelStore() = default;
    PixelStore(PixelStore&& other) noexcept { swap(other); }
    PixelStore& operator=(PixelStore&& other) noexcept {
        PixelStore(std::move(other)).swap(*this);
        return *this;
    }
    PixelStore(const PixelStore&) = delete;
    PixelStore& operator=(const PixelStore&) = delete;
    ~PixelStore() { Release(); }

    // Replaces the contents with `size` zero bytes; false, leaving the store empty, when the
    // memory is short.
    bool Allocate(size_t size);
    void Release();
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void swap(PixelStore& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Frees what SDL keeps for the calling thread. The SDL 2 library behind the SDL 1.2 API keeps a
// per-thread error buffer that it frees only when told the thread is done, so a thread other than
// the main one calls this before it ends if it made surfaces.
void ReleaseSdlThreadState();

// Stores a pixel value at `p` the way SDL does for that byte depth (1 to 4).
void StorePixel(uint8_t* p, int bytesPerPixel, Uint32 colour);
// A new black surface in the screen format, 640x460 unless sized, or null when SDL cannot make one.
SurfacePtr CreateScreenSurface(int width = kScreenWidth, int height = kScreenHeight);
// A new black surface in the screen format (null when impossible).
SurfacePtr CreateSurfaceLike(int width, int height);
// Makes `surface` a width x height surface in the screen format whose pixels live in
// `store`, keeping the top-left part both sizes share and making the rest black. The store only
// grows while pixels are kept, so a picture that changes size back and forth reuses memory it already has; `surface`
// may live in the store already. False, with both unchanged, when SDL refuses the size or the
// memory is short. Without keepPixels no pixel is kept or blackened (the caller paints them
// all): a surface of the same size stays as it is, and only row padding is zeroed; a store too
// small is freed before the new one is made (never both held at once), so then a failure
// leaves `surface` null.
bool ResizeStoredSurface(PixelStore& store, SurfacePtr& surface, int width, int height,
                         bool keepPixels = true);
// The pixel value of a colour in the screen format.
Uint32 MapRGB(Uint8 r, Uint8 g, Uint8 b);

// A rectangle in 64-bit coordinates; width or height below 1 means empty.
struct ClipRect {
    int64_t x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
};

// The part of `rect` inside a surface of the given size (empty when none is).
ClipRect ClipToSurface(ClipRect rect, int64_t surfaceWidth, int64_t surfaceHeight);

// A blit's source rectangle cut to a source of the given size; cutting its left or top moves the
// destination (dstX, dstY) by the same amount.
void ClipBlitSource(ClipRect& source, int64_t sourceWidth, int64_t sourceHeight, int64_t& dstX, int64_t& dstY);

// The helpers below that write a surface note what they wrote in `screen` when the surface is
// the one it watches.

// Fills the part of the rectangle inside the surface with the pixel value, like SDL_FillRect
// but without 16-bit wrap-around. Does nothing for a null surface.
void FillSurfaceRect(SDL_Surface* surface, Uint32 colour, int64_t x, int64_t y, int64_t width, int64_t height,
                     ScreenWrites* screen = nullptr);

// Writes pixel i (row-major) of an 8x8 block at (x, y) with colours[i] where bit i of mask is
// set, skipping pixels outside the surface: 64 one-pixel fills in one pass.
void PutSurfaceTile(SDL_Surface* surface, const Uint32 colours[64], uint64_t mask, int64_t x, int64_t y,
                    ScreenWrites* screen = nullptr);

// Paints a width x height block at (x, y) whose rows repeat `rows` rows of colours: row j takes
// colours[(j % rows) * width ...]. Pixels outside the surface are skipped: the same pixels as
// one 1x1 fill each, in one pass.
void PutSurfaceRows(SDL_Surface* surface, const Uint32* colours, int64_t rows, int64_t x, int64_t y, int64_t width,
                    int64_t height, ScreenWrites* screen = nullptr);

// Holds a surface's lock for a scope where SDL says its pixels need one.
class SurfaceLock {
public:
    explicit SurfaceLock(SDL_Surface* surface) : surface_(surface) {
        if (surface_ && SDL_MUSTLOCK(surface_)) {
            locked_ = SDL_LockSurface(surface_) == 0;
            usable_ = locked_;
        }
        usable_ = usable_ && surface_ && surface_->pixels;
    }
    ~SurfaceLock() {
        if (locked_) SDL_UnlockSurface(surface_);
    }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    bool Usable() const { return usable_; }

private:
    SDL_Surface* surface_;
    bool locked_ = false;
    bool usable_ = true;
};

// Bytes of an 8x8 block of 3-byte pixels already in a surface's layout: 24 bytes per row.
constexpr int kTileRowBytes = 24;
static_assert(kTileRowBytes % 8 == 0, "a tile row is copied a word at a time");
using TileRows = uint8_t[8 * kTileRowBytes];

// PutSurfaceTile for a surface of 3 bytes per pixel whose pixels are given as ready rows:
// copies pixel i of `rows` where bit i of mask is set, whole rows where nothing is masked out.
// Does nothing for a surface of another depth.
void PutSurfaceTileRows(SDL_Surface* surface, const TileRows& rows, uint64_t mask, int64_t x, int64_t y);

// PutSurfaceTileRows for many tiles into one surface, locked once: a whole tile that lies inside
// is eight row copies with no clipping or masking work.
class TileRowWriter {
public:
    explicit TileRowWriter(SDL_Surface* surface)
        : surface_(surface), lock_(surface),
          usable_(lock_.Usable() && surface->format->BytesPerPixel == 3),
          pixels_(usable_ ? static_cast<uint8_t*>(surface->pixels) : nullptr),
          pitch_(usable_ ? surface->pitch : 0),
          // Without pixels no position counts as inside, so every tile takes the checked path.
          lastX_(usable_ ? int64_t(surface->w) - 8 : -1),
          lastY_(usable_ ? int64_t(surface->h) - 8 : -1) {}

    bool Usable() const { return usable_; }

    void Put(const TileRows& rows, uint64_t mask, int64_t x, int64_t y) {
        if (mask == ~uint64_t(0) && x >= 0 && y >= 0 && x <= lastX_ && y <= lastY_) {
            uint8_t* to = pixels_ + y * pitch_ + x * 3;
            // A row as three words: the sanitizer builds check plain loads and stores inline but
            // send every copy of another size through a call, the most of a picture's painting.
            for (int r = 0; r < 8; ++r) {
                for (int w = 0; w < kTileRowBytes; w += 8) {
                    uint64_t word;
                    std::memcpy(&word, rows + r * kTileRowBytes + w, 8);
                    std::memcpy(to + r * pitch_ + w, &word, 8);
                }
            }
            return;
        }
        if (usable_) PutClipped(rows, mask, x, y);
    }

    // Copies a width x height block of the surface from (fromX, fromY) to (x, y); false, copying
    // nothing, unless both lie wholly inside. The blocks must not overlap.
    bool CopyInside(int64_t fromX, int64_t fromY, int64_t x, int64_t y, int64_t width, int64_t height) {
        const int64_t w = lastX_ + 8, h = lastY_ + 8;
        if (width <= 0 || height <= 0 || fromX < 0 || fromY < 0 || x < 0 || y < 0 || fromX > w - width ||
            x > w - width || fromY > h - height || y > h - height) {
            return false;
        }
        for (int64_t r = 0; r < height; ++r) {
            std::memcpy(pixels_ + (y + r) * pitch_ + x * 3, pixels_ + (fromY + r) * pitch_ + fromX * 3, size_t(width) * 3);
        }
        return true;
    }

private:
    void PutClipped(const TileRows& rows, uint64_t mask, int64_t x, int64_t y);

    SDL_Surface* surface_;
    SurfaceLock lock_;
    bool usable_;
    uint8_t* pixels_;
    int64_t pitch_;
    int64_t lastX_, lastY_;
};

// SDL_UpperBlit's placement rule without its 16-bit limits: the source rectangle is clipped to
// the source surface (moving the destination along), then the destination to the target
// surface. Copies what remains and returns where it landed; when nothing remains the result
// keeps the adjusted position with width and height 0. Null surfaces copy nothing and return
// (dstX, dstY, width, height) unchanged, as a failing SDL_UpperBlit leaves its rectangle.
ClipRect BlitSurfaceRect(SDL_Surface* source, ClipRect sourceRect, SDL_Surface* target, int64_t dstX, int64_t dstY,
                         ScreenWrites* screen = nullptr);
