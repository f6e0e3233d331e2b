#include "widgets/ScreenMirror.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows whose changed columns lie within this many pixels of an open area join it rather than
// start another: a few larger areas cost a window less than many small ones.
constexpr int kJoinDistance = 64;

// First and one past the last differing byte of two rows of `n` bytes that are known to differ.
void DifferingSpan(const uint8_t* a, const uint8_t* b, size_t n, size_t& first, size_t& end) {
    first = 0;
    while (first + 8 <= n && std::memcmp(a + first, b + first, 8) == 0) first += 8;
    while (a[first] == b[first]) ++first;
    end = n;
    while (end >= first + 8 && std::memcmp(a + end - 8, b + end - 8, 8) == 0) end -= 8;
    while (a[end - 1] == b[end - 1]) --end;
}

}  // namespace

std::vector<ScreenArea> ScreenMirror::Update(SDL_Surface* screen) {
    std::vector<ScreenArea> areas;
    if (!screen || !screen->pixels || screen->format->BytesPerPixel != 3 || screen->w <= 0 || screen->h <= 0) {
        return areas;
    }
    const size_t rowBytes = size_t(screen->w) * 3;
    const auto* pixels = static_cast<const uint8_t*>(screen->pixels);
    if (shown_.empty() || width_ != screen->w || height_ != screen->h) {
        width_ = screen->w;
        height_ = screen->h;
        shown_.resize(rowBytes * size_t(height_));
        for (int y = 0; y < height_; ++y) std::memcpy(&shown_[rowBytes * size_t(y)], pixels + y * screen->pitch, rowBytes);
        areas.push_back({0, 0, width_, height_});
        return areas;
    }
    bool open = false;
    ScreenArea area{};
    for (int y = 0; y < height_; ++y) {
        const uint8_t* now = pixels + y * screen->pitch;
        uint8_t* was = &shown_[rowBytes * size_t(y)];
        if (std::memcmp(now, was, rowBytes) == 0) {
            if (open) areas.push_back(area);
            open = false;
            continue;
        }
        size_t first, end;
        DifferingSpan(now, was, rowBytes, first, end);
        std::memcpy(was + first, now + first, end - first);
        const int left = int(first / 3);
        const int right = int((end + 2) / 3);  // one past the last changed pixel
        if (open && left <= area.x + area.width + kJoinDistance && right + kJoinDistance >= area.x) {
            const int x = std::min(area.x, left);
            area.width = std::max(area.x + area.width, right) - x;
            area.x = x;
            area.height = y + 1 - area.y;
            continue;
        }
        if (open) areas.push_back(area);
        area = ScreenArea{left, y, right - left, 1};
        open = true;
    }
    if (open) areas.push_back(area);
    return areas;
}
