/*
 * Turns rectangles, lines and like-coloured areas of a map into lists of cells, lays a Block of
 * squares on a map, and converts a Block to and from clipboard text. Nothing here keeps state
 * between calls or changes a map; results go back by value or through the caller's references.
 * Both FloodFillCells overloads share one template and differ only in how a square is looked up.
 * BlockFromText takes the format BlockToText writes and checks each part before handing over a
 * block.
 */
#include "editor/MapTools.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::string_view kBlockHeader = "TamloEdit block ";
// The most a uint8_t square can hold; it sizes the table in SquaresNotOffered and bounds the cast
// in BlockFromText.
constexpr int kLargestSquare = 255;

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a run of decimal digits, held at limit + 1 once it passes limit so no length overflows.
int SaturatedValue(std::string_view digits, int limit) {
    int value = 0;
    // With limit 255, "9999" goes 9, 99, 256, 256: once past the limit the value cannot fall back.
    // Takes digits only, so callers check AllDigits first.
    for (char c : digits) value = std::min(value * 10 + (c - '0'), limit + 1);
    return value;
}

// An empty run is refused, or a missing number would read as 0.
bool AllDigits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit); }

// The lines of a text one at a time, without the spaces, tabs and '\r' at their ends.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {}

    // A text with n newlines gives n + 1 lines, so an empty text still gives one empty line and a
    // final '\n' gives an empty last one.
    bool Next(std::string_view& line) {
        if (done_) return false;
        const size_t end = rest_.find('\n');
        if (end == std::string_view::npos) {
            line = rest_;
            done_ = true;
        } else {
            line = rest_.substr(0, end);
            rest_.remove_prefix(end + 1);
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
        return true;
    }

private:
    // A view into the caller's text, as are the lines handed out: that text must outlive both.
    std::string_view rest_;
    bool done_ = false;
};

bool Fail(std::string& error, std::string_view text) {
    error = text;
    return false;
}

}  // namespace

// Both corners belong to the rectangle, in either order, so it is never empty: (5,2) and (3,2)
// give x 3, y 2, width 3, height 1.
CellRect RectBetween(Cell a, Cell b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x) + 1, std::abs(a.y - b.y) + 1};
}

CellRect ClipCells(CellRect r, int mapWidth, int mapHeight) {
    // 64 bits: r may reach past INT_MAX when its width is added.
    const int64_t left = std::max<int64_t>(r.x, 0), top = std::max<int64_t>(r.y, 0);
    const int64_t right = std::min<int64_t>(int64_t(r.x) + r.width, mapWidth);
    const int64_t bottom = std::min<int64_t>(int64_t(r.y) + r.height, mapHeight);
    // No overlap gives the zero rectangle instead of a negative size. Otherwise only the overlap
    // stays: {-2, 1, 5, 3} on a 10 by 10 map becomes {0, 1, 3, 3}.
    if (right <= left || bottom <= top) return {0, 0, 0, 0};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

// Row by row from the top, each row left to right; an empty rectangle gives no cells.
std::vector<Cell> RectCells(CellRect r) {
    std::vector<Cell> cells;
    if (r.Empty()) return cells;
    cells.reserve(size_t(r.width) * size_t(r.height));
    for (int y = r.y; y - r.y < r.height; ++y)
        for (int x = r.x; x - r.x < r.width; ++x) cells.push_back({x, y});
    return cells;
}

// Both ends are included and each step crosses one edge, so neighbours in the list share a side
// and there are nx + ny + 1 cells. (0,0) to (2,1) gives (0,0), (1,0), (1,1), (2,1).
std::vector<Cell> CellsOnLine(Cell from, Cell to) {
    const int64_t nx = std::abs(int64_t(to.x) - from.x), ny = std::abs(int64_t(to.y) - from.y);
    const int stepX = to.x < from.x ? -1 : 1, stepY = to.y < from.y ? -1 : 1;
    std::vector<Cell> cells;
    cells.reserve(size_t(nx + ny + 1));
    Cell at = from;
    cells.push_back(at);
    // Step across whichever cell edge the line meets first: the x edge after ix columns lies at
    // (ix + 1/2) / nx of the way, the y edge at (iy + 1/2) / ny; compared cross-multiplied so it
    // stays exact. A line through a corner goes up or down first.
    for (int64_t ix = 0, iy = 0; ix < nx || iy < ny;) {
        // Once one axis has made all its steps this comparison always picks the other, so neither
        // runs past `to`.
        if ((1 + 2 * ix) * ny < (1 + 2 * iy) * nx) {
            at.x += stepX;
            ++ix;
        } else {
            at.y += stepY;
            ++iy;
        }
        cells.push_back(at);
    }
    return cells;
}

namespace {

template <typename SquareAt>
std::vector<Cell> FloodFill(int width, int height, const SquareAt& squareAt, Cell start) {
    std::vector<Cell> cells;
    // Also ensures width and height are positive before they size the state table.
    if (start.x < 0 || start.y < 0 || start.x >= width || start.y >= height) return cells;
    enum : uint8_t { kUnseen, kInside, kOutside };
    std::vector<uint8_t> state(size_t(width) * size_t(height), kUnseen);
    const auto index = [width](int x, int y) { return size_t(y) * size_t(width) + size_t(x); };
    const int square = squareAt(start.x, start.y);
    state[index(start.x, start.y)] = kInside;
    // An explicit stack, so a large area cannot exhaust the call stack as recursion could.
    std::vector<Cell> pending{start};
    while (!pending.empty()) {
        const Cell c = pending.back();
        pending.pop_back();
        // Only cells sharing a side are joined; areas touching at a corner stay apart.
        for (const Cell n : {Cell{c.x - 1, c.y}, Cell{c.x + 1, c.y}, Cell{c.x, c.y - 1}, Cell{c.x, c.y + 1}}) {
            if (n.x < 0 || n.y < 0 || n.x >= width || n.y >= height) continue;
            uint8_t& seen = state[index(n.x, n.y)];
            if (seen != kUnseen) continue;
            // Marked when first seen, not when popped, so a cell is pushed at most once and
            // squareAt is asked at most once for it.
            seen = squareAt(n.x, n.y) == square ? kInside : kOutside;
            if (seen == kInside) pending.push_back(n);
        }
    }
    // A second pass gives the cells in row order, whatever order the stack visited them in.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (state[index(x, y)] == kInside) cells.push_back({x, y});
    return cells;
}

}  // namespace

std::vector<Cell> FloodFillCells(int width, int height, const std::function<int(int x, int y)>& squareAt, Cell start) {
    return FloodFill(width, height, squareAt, start);
}

std::vector<Cell> FloodFillCells(int width, int height, std::span<const uint8_t> map, Cell start) {
    // The lookup below indexes the span unchecked, so a map too short for its size gives no cells.
    if (width <= 0 || height <= 0 || map.size() < size_t(width) * size_t(height)) return {};
    return FloodFill(width, height, [map, width](int x, int y) { return int(map[size_t(y) * size_t(width) + size_t(x)]); }, start);
}

// Cells off the map are dropped and reported through `cut`. A block 3 wide at x = -1 loses its
// column 0, and columns 1 and 2 land at x 0 and 1.
Placement PlaceBlock(const Block& block, Cell topLeft, int mapWidth, int mapHeight) {
    Placement placement;
    for (int by = 0; by < block.height; ++by) {
        for (int bx = 0; bx < block.width; ++bx) {
            // 64 bits: topLeft may lie anywhere, near INT_MAX too.
            const int64_t x = int64_t(topLeft.x) + bx, y = int64_t(topLeft.y) + by;
            if (x < 0 || y < 0 || x >= mapWidth || y >= mapHeight) {
                placement.cut = true;
                continue;
            }
            placement.cells.push_back({Cell{int(x), int(y)}, block.At(bx, by)});
        }
    }
    return placement;
}

std::vector<int> SquaresNotOffered(const Block& block, int maxSquare) {
    bool present[kLargestSquare + 1] = {};
    for (uint8_t square : block.squares) present[square] = true;
    std::vector<int> missing;
    // Ascending, each square once: with maxSquare 99, a block of 120, 7, 120 gives just 120. The
    // max keeps the index from going negative.
    for (int square = std::max(maxSquare + 1, 0); square <= kLargestSquare; ++square)
        if (present[square]) missing.push_back(square);
    return missing;
}

std::string BlockToText(const Block& block) {
    std::string text(kBlockHeader);
    text += std::to_string(block.width) + "x" + std::to_string(block.height) + "\n";
    for (int y = 0; y < block.height; ++y) {
        for (int x = 0; x < block.width; ++x) {
            if (x > 0) text += ' ';
            text += std::to_string(block.At(x, y));
        }
        text += '\n';
    }
    return text;
}

// `out` is written only on success, when `error` is also cleared; a refusal leaves `out` as it
// was.
bool BlockFromText(std::string_view text, Block& out, std::string& error) {
    if (text.size() > kMaxBlockTextSize) return Fail(error, kClipboardBlockSizeText);
    // Some senders count a C string's terminator as part of the text; only that last NUL is taken.
    if (text.ends_with('\0')) text.remove_suffix(1);
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    LineReader lines(text);

    std::string_view line;
    // The result needs no check, since a new reader always has a first line.
    lines.Next(line);
    if (!line.starts_with(kBlockHeader)) return Fail(error, kClipboardNoBlockText);
    line.remove_prefix(kBlockHeader.size());
    const size_t cross = line.find('x');
    if (cross == std::string_view::npos) return Fail(error, kClipboardNoBlockText);
    const std::string_view widthText = line.substr(0, cross), heightText = line.substr(cross + 1);
    if (!AllDigits(widthText) || !AllDigits(heightText)) return Fail(error, kClipboardNoBlockText);
    // Checked before anything is sized by them.
    const int width = SaturatedValue(widthText, kMaxBlockWidth);
    const int height = SaturatedValue(heightText, kMaxBlockHeight);
    if (width < 1 || width > kMaxBlockWidth || height < 1 || height > kMaxBlockHeight)
        return Fail(error, kClipboardBlockSizeText);

    Block block;
    block.width = width;
    block.height = height;
    block.squares.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        if (!lines.Next(line)) return Fail(error, kClipboardDamagedText);
        size_t at = 0;  // where the next number begins; past the end once the line is used up
        for (int x = 0; x < width; ++x) {
            if (at > line.size()) return Fail(error, kClipboardDamagedText);
            const size_t space = line.find(' ', at);
            const size_t end = space == std::string_view::npos ? line.size() : space;
            const std::string_view token = line.substr(at, end - at);
            // Steps over the space. For "1 2" it goes 0, 2, 4, and 4 is past the size 3, so a
            // third number is missing. Two spaces in a row give an empty token, which AllDigits
            // refuses.
            at = end + 1;
            // The sign is split off so that "-5" is reported as out of range, while a lone "-"
            // counts as damaged.
            const bool negative = token.starts_with('-');
            const std::string_view digits = negative ? token.substr(1) : token;
            if (!AllDigits(digits)) return Fail(error, kClipboardDamagedText);
            const int square = SaturatedValue(digits, kLargestSquare);
            if (negative || square > kLargestSquare) {
                error = std::string(kClipboardSquareRangeText) + std::string(token.substr(0, kClipboardTokenShown));
                return false;
            }
            block.squares.push_back(uint8_t(square));
        }
        // Something is left after the last number, so the row is longer than the header's width.
        if (at <= line.size()) return Fail(error, kClipboardDamagedText);
    }
    // Blank lines at the end were trimmed above, so a further line means more rows than the header
    // gave.
    if (lines.Next(line)) return Fail(error, kClipboardDamagedText);
    // A NUL ends the text for C strings but not here: what follows it is no part of a block.
    if (text.find('\0') != std::string_view::npos) return Fail(error, kClipboardDamagedText);

    out = std::move(block);
    error.clear();
    return true;
}
