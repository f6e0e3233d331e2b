// The overview: the whole map of the level shown, small, with a frame around the part the map
// view shows, for the strip under the picture. Made from the map widget's picture, which the
// change notices keep up to date, so it follows every edit, every level and every scroll.
#pragma once

#include <cstdint>
#include <vector>

class EditorSession;

struct Overview {
    int width = 0, height = 0;   // the picture, in pixels
    int square = 0;              // pixels a map square takes in it
    int left = 0, top = 0;       // where the map begins in it (centred)
    std::vector<uint8_t> rgb;    // width * height pixels of red, green, blue; black around the map
};

// The overview fitted to `width` x `height` pixels: squares as large as both allow, at least 2
// pixels (a map too wide for that is cut at the right). Empty without a usable cartridge.
Overview MakeOverview(const EditorSession& session, int width, int height);
// The map view's left edge, in content pixels, that centres the view on overview pixel x.
int OverviewTarget(const Overview& overview, int x);
