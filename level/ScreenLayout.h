// Where the parts of the editor screen lie on the screen surface, in pixels. At the start size,
// 640x460, every place is as it always was; a larger screen widens the map view (up to the level's
// width), moves the name beside it, gives the picker more columns and more rows. A screen smaller
// than the start size (a zoom that does not fit the display) narrows the views, which then scroll.
#pragma once

#include <algorithm>

#include "level/LevelState.h"
#include "widgets/Surface.h"

constexpr int kStartScreenWidth = kScreenWidth;
constexpr int kStartScreenHeight = kScreenHeight;

// The map view ("Level").
constexpr int kMapViewX = 16;
constexpr int kMapViewY = 16;
constexpr int kMapViewWidth = 380;  // at the start size

// The square picker ("SquaresList"): ten 34-pixel columns less the last gap at the start size.
constexpr int kPickerX = 16;
constexpr int kPickerY = 232;
constexpr int kPickerWidth = 338;
constexpr int kPickerViewHeight = 200;
constexpr int kPickerColumns = 10;
constexpr int kPickerPitch = 34;

// The level name, right of the map.
constexpr int kNameGap = 24;  // between the map view and the name
constexpr int kNameY = 20;
constexpr int kNameLineHeight = 16;

// The smallest views a narrowed screen keeps: one square each.
constexpr int kMinViewSize = kSquareSize;

struct ScreenLayout {
    int width = kStartScreenWidth;
    int height = kStartScreenHeight;

    // As many columns as fit, up to the level's; never fewer than at the start size when there is room.
    int MapViewWidth(int levelColumns) const {
        const int room = std::max(kMinViewSize, width - (kStartScreenWidth - kMapViewWidth));
        return std::max(std::min(room, kMapViewWidth), std::min(room, levelColumns * kSquareSize));
    }
    int NameX(int mapViewWidth) const { return kMapViewX + mapViewWidth + kNameGap; }
    int PickerColumns() const {
        const int extra = width - kStartScreenWidth;
        const int more = extra >= 0 ? extra / kPickerPitch : -((kPickerPitch - 1 - extra) / kPickerPitch);
        return std::max(1, kPickerColumns + more);
    }
    int PickerWidth(int columns) const { return columns * kPickerPitch - (kPickerPitch - kSquareSize); }
    int PickerViewHeight() const { return std::max(kMinViewSize, kPickerViewHeight + height - kStartScreenHeight); }
};
