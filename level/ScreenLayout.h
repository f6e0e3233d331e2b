// Where the parts of the editor screen lie on the 640x460 screen surface, in pixels.
#pragma once

constexpr int kSquareSize = 32;
constexpr int kMapRows = 6;                             // the game's maps are always six squares high
constexpr int kMapPixelHeight = kMapRows * kSquareSize;  // 192

// The map view ("Level").
constexpr int kMapViewX = 16;
constexpr int kMapViewY = 16;
constexpr int kMapViewWidth = 380;

// The square picker ("SquaresList"): ten 34-pixel columns less the last gap.
constexpr int kPickerX = 16;
constexpr int kPickerY = 232;
constexpr int kPickerWidth = 338;
constexpr int kPickerViewHeight = 200;

// The level name, right of the map.
constexpr int kNameX = 420;
constexpr int kNameY = 20;
constexpr int kNameLineHeight = 16;
