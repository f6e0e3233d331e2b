// The current level's map geometry, the map view and the square picker.
//
// Map (bank mapBank): width * 6 bytes row by row; cell (x, y) at mapAddress + x + y * width.
// Square definition (bank squaresBank), square s at squaresAddress + 17 * s:
//   offset 0   16 bytes  background tile numbers, byte 4r + c is tile row r, column c
//   offset 16  1 byte    sub-palettes: bits 1-0 top-left 2x2 tiles, 3-2 top-right,
//                        5-4 bottom-left, 7-6 bottom-right
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "level/PatternTables.h"

struct LevelHeader {
    int32_t width = 0;
    int32_t height = 0;
    int32_t mapBank = 0;
    int32_t mapAddress = 0;
    int32_t squaresBank = 0;
    int32_t squaresAddress = 0;
    int32_t objectEntry = 0;
    int32_t levelKey = 0;
};

struct LevelState {
    int32_t selectedX = 0;
    int32_t selectedY = 0;
    std::string widgetName;
    int32_t level = 0;
    LevelHeader header;
    // The object kinds' fixed sprite tiles, loaded with every level; the editor sets them.
    std::span<const SpriteLoad> spriteLoads;

    void SetWidgetName(const char* name);
    const LevelHeader& Header() const;
    void DrawSquare(const std::string& widgetName, int square, int x, int y);
    // Repaints the widget's whole content: every map cell, black beyond the map.
    void DrawMap(const std::string& widgetName);
    int SelectCellAt(int x, int y);  // click result: 0, the press is never counted as taken
    void DrawCellCursor();
    void PutSquare(uint8_t square);
    // Repaints every map cell whose byte lies at this bank and offset (bytes put back by undo).
    void RepaintCellsAt(size_t bank, size_t offset);
};
extern LevelState levelState;

struct SquaresList {
    int32_t columns;
    uint8_t selected = 0;
    int32_t spacing = 2;

    explicit SquaresList(int columnCount) : columns(columnCount) {}
    static int MaxSquareIndex(int level);
    // Sizes the widget for the level's squares and repaints it: the squares, black gaps between.
    void DrawList(const std::string& widgetName);
    void SetSelected(int square);
    void DrawListCursor(const std::string& widgetName);
    int ClickSquare(int x, int y);  // click result: 0
};
extern SquaresList squaresList;
