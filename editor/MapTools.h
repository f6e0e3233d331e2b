// The geometry of the map tools (brush strokes, rectangle selection, fill, pasting blocks) and the
// clipboard text of a block, free of any window so the front end only turns pointer moves into cells.
//
// A map is `width` columns by `height` rows of square numbers 0-255; cell (0, 0) is its top left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Cell {
    int x, y;
    bool operator==(const Cell&) const = default;
};

struct CellRect {
    int x, y, width, height;
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(int cx, int cy) const {
        return !Empty() && cx >= x && cy >= y && cx - x < width && cy - y < height;
    }
};

// The cells with a and b as opposite corners, both included, whichever order they come in.
CellRect RectBetween(Cell a, Cell b);
// The part of r inside a map of that size; empty when none is.
CellRect ClipCells(CellRect r, int mapWidth, int mapHeight);
// The cells of r, row by row.
std::vector<Cell> RectCells(CellRect r);

// Every cell a brush dragged from `from` to `to` covers, in order from `from`, both included; each
// shares an edge with the one before, so a diagonal stroke leaves no gap. These are the cells the
// straight line between the two centres passes through, |dx| + |dy| + 1 of them.
std::vector<Cell> CellsOnLine(Cell from, Cell to);

// The cells joined to `start` through edges (not corners) that hold the same square, row by row;
// empty when start lies outside the map. squareAt is asked about each cell at most once.
std::vector<Cell> FloodFillCells(int width, int height, const std::function<int(int x, int y)>& squareAt, Cell start);
// The same on a map read whole, row by row (width * height squares): a fill asks about every cell.
std::vector<Cell> FloodFillCells(int width, int height, std::span<const uint8_t> map, Cell start);

constexpr int kMaxBlockWidth = 255;
constexpr int kMaxBlockHeight = 6;

// A rectangle of squares copied from a map.
struct Block {
    int width = 0, height = 0;
    std::vector<uint8_t> squares;  // row by row, width * height of them
    uint8_t At(int x, int y) const { return squares[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const Block&) const = default;
};

struct Placement {
    std::vector<std::pair<Cell, uint8_t>> cells;  // row by row
    bool cut = false;                             // some of the block fell outside the map
};

// Where the block lands with its top left at `topLeft`, which may lie anywhere, even off the map.
Placement PlaceBlock(const Block& block, Cell topLeft, int mapWidth, int mapHeight);
// The distinct squares of the block above maxSquare (those the level's picker does not offer), ascending.
std::vector<int> SquaresNotOffered(const Block& block, int maxSquare);

// The status bar's words for a clipboard that BlockFromText refuses.
inline constexpr std::string_view kClipboardNoBlockText = "Schowek nie zawiera bloku kwadratów";
inline constexpr std::string_view kClipboardBlockSizeText = "Blok jest za duży lub pusty: największy to 255 × 6";
// Followed by the number as written, at most kClipboardTokenShown characters of it.
inline constexpr std::string_view kClipboardSquareRangeText = "Numer kwadratu spoza 0-255 w schowku: ";
inline constexpr std::string_view kClipboardDamagedText = "Blok w schowku jest uszkodzony";
// When the clipboard's owner gave no text in time: the paste is dropped rather than wait longer.
inline constexpr std::string_view kClipboardNoAnswerText = "Schowek nie odpowiedział: program, który go trzyma, nie oddał tekstu";
constexpr size_t kClipboardTokenShown = 12;

// The longest clipboard text that may still be a block: BlockToText writes at most about 6 KiB,
// and this leaves room for white space and leading zeros. A longer text is refused unread, so a
// front end stops reading the clipboard one byte past it.
constexpr size_t kMaxBlockTextSize = 64 * 1024;

// "TamloEdit block 3x2\n" and then one line per row, its squares in decimal between single spaces.
std::string BlockToText(const Block& block);
// Reads what BlockToText writes, from any clipboard text. It takes "\r\n" line ends, spaces and
// tabs at the end of a line, white space around the whole text and one NUL at its very end (a C
// string's terminator); a text longer than kMaxBlockTextSize, or holding a NUL byte anywhere
// else, is refused. On failure `out` keeps what it
// held and `error` gets one of the texts above; on success `error` is cleared.
bool BlockFromText(std::string_view text, Block& out, std::string& error);
