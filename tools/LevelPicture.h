// Pictures of whole levels, painted by the editor's own code, and their PNG files.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/EditorSession.h"

// A picture as its PNG file holds it: with at most 256 colours a palette and one entry number
// per pixel, else three bytes per pixel.
struct LevelPicture {
    using Colour = std::array<uint8_t, 3>;  // red, green, blue

    int width = 0;   // map width in squares * 32
    int height = 0;  // 192
    std::vector<Colour> palette;  // empty: the pixels are red, green, blue bytes
    std::vector<uint8_t> pixels;  // height rows of width pixels

    // The pixels as red, green, blue bytes whatever their form.
    std::vector<uint8_t> Rgb() const;
};

enum class RenderStatus {
    Rendered,
    Damaged,    // the editor would have reported the cartridge as damaged
    NoMap,      // the level's map is 0 squares wide
    NoSurface,  // the editor's surfaces could not be made
};

// Draws the levels of one cartridge as the editor shows each of them when it is reached from
// level 0 with the Right key: a level keeps the background tiles that the loads of the levels
// before it left (level 16, which the keys skip, left none), so one whose tile list is empty
// shows theirs. An earlier damaged level counts as the keys step over it: its load stops at the
// damage, and the tiles it loaded before that stay. Level 16 is drawn after level 15.
//
// A picture never depends on which levels were drawn before it or in which order; drawing in
// ascending order is the fast way, since each level then needs only the loads since the last.
// Each painter has an editor session of its own, so painters may work on separate threads.
class LevelPainter {
public:
    // Paints from a copy of these banks.
    explicit LevelPainter(const std::vector<std::vector<uint8_t>>& banks);

    // Draws level n (0-49) whole: the map at one screen pixel per pixel and, with `withObjects`,
    // the objects and their ranges (no cursor, no selection frame, no square picker). `picture`
    // is set only when Rendered.
    RenderStatus Render(int n, bool withObjects, LevelPicture& picture);
    // The document as the last Render left it: that level loaded, with the tiles and palette it
    // was drawn with (for drawing its squares on their own). Only after a Render.
    Document& document() { return session_->document(); }
    ViewState& state() { return session_->state(); }

private:
    // A session that has just taken the cartridge in, with no level loaded yet.
    void Restart();

    std::vector<uint8_t> file_;  // the cartridge as a file holds it
    std::unique_ptr<EditorSession> session_;
    int reached_ = -1;  // the level the keys reached last in session_, or -1 for none
};

// The picture as a PNG file's bytes, each pixel made a `scale` x `scale` square (1-8): a palette
// PNG when it has at most 256 colours, 8-bit RGB otherwise. False with `error` set (and `png`
// unspecified) for a malformed picture, a scale out of range or libpng's own refusal.
bool PngBytes(const LevelPicture& picture, int scale, std::vector<uint8_t>& png, std::string& error);

// Writes PngBytes to `path` through a temporary file beside it renamed into place, so `path` is
// either left as it was or holds the whole picture. False with `error` set otherwise.
bool WritePng(const std::string& path, const LevelPicture& picture, int scale, std::string& error);

constexpr int kMaxScale = 8;
