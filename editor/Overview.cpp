/*
 * Fits the map widget's picture into a small RGB buffer, draws a white frame over the part
 * scrolled into view, and turns a column of that buffer back into a position on the map. Both
 * directions rest on the same square and left values, so they have to change together. An empty
 * overview has square 0, for which OverviewTarget returns 0 instead of dividing by it.
 */
#include "editor/Overview.h"

#include <algorithm>

#include "editor/EditorSession.h"
#include "level/LevelView.h"
#include "level/ScreenLayout.h"

namespace {
constexpr int kMinSquare = 2;
}  // namespace

Overview MakeOverview(const EditorSession& session, int width, int height) {
    Overview o;
    const Widget* map = session.view().widgets.Find(kMapWidget);
    const LevelHeader& h = session.state().level.header;
    if (!session.Usable() || !map || !map->baseSurface || width <= 0 || height <= 0 || h.width <= 0 || h.height <= 0) {
        return o;
    }
    o.width = width;
    o.height = height;
    o.rgb.assign(size_t(width) * size_t(height) * 3, 0);
    // With width 300 and a map 255 squares wide the division gives 1, which is raised to 2: the
    // map then wants 510 pixels, so left becomes 0 and shownWidth stops at 300.
    o.square = std::max(kMinSquare, std::min(width / h.width, height / h.height));
    o.left = std::max(0, (width - o.square * h.width) / 2);
    o.top = std::max(0, (height - o.square * h.height) / 2);
    const SDL_Surface* base = map->baseSurface.get();
    const auto* pixels = static_cast<const uint8_t*>(base->pixels);
    const int shownWidth = std::min(width - o.left, o.square * h.width);
    const int shownHeight = std::min(height - o.top, o.square * h.height);
    // Nearest neighbour: each overview pixel shows one pixel of the map's picture.
    for (int y = 0; y < shownHeight; ++y) {
        const int sy = std::min(y * kSquareSize / o.square, base->h - 1);
        const uint8_t* row = pixels + size_t(sy) * size_t(base->pitch);
        uint8_t* out = &o.rgb[(size_t(o.top + y) * size_t(width) + size_t(o.left)) * 3];
        for (int x = 0; x < shownWidth; ++x, out += 3) {
            const int sx = std::min(x * kSquareSize / o.square, base->w - 1);
            std::copy_n(row + size_t(sx) * 3, 3, out);
        }
    }
    // The frame around what the map view shows, in white.
    const auto at = [&o](int x, int y) {
        if (x < 0 || y < 0 || x >= o.width || y >= o.height) return;
        std::fill_n(&o.rgb[(size_t(y) * size_t(o.width) + size_t(x)) * 3], 3, uint8_t(0xFF));
    };
    const int x0 = o.left + map->scrollX * o.square / kSquareSize;
    // The last column is included, hence the -1, and a view reaching past the map ends the frame
    // at the map's edge. Columns outside the buffer are dropped by the lambda.
    const int x1 = o.left + std::min(map->scrollX + map->viewWidth, kSquareSize * h.width) * o.square / kSquareSize - 1;
    const int y0 = o.top, y1 = o.top + o.square * h.height - 1;
    for (int x = x0; x <= x1; ++x) at(x, y0), at(x, y1);
    for (int y = y0; y <= y1; ++y) at(x0, y), at(x1, y);
    return o;
}

int OverviewTarget(const Overview& overview, int x) {
    if (overview.square <= 0) return 0;
    return (x - overview.left) * kSquareSize / overview.square;
}
