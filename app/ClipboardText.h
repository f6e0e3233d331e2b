// The clipboard's text read for Paste with a bound on its length and on the wait for its owner,
// so neither a huge text nor an owner that never answers can hold up the window.
#pragma once

#include <cstddef>
#include <string>

enum class ClipboardRead {
    Text,     // `text` holds the clipboard's text (empty when there is none)
    TooLong,  // longer than the limit: `text` holds limit + 1 bytes, the rest was never read
    NoAnswer, // the clipboard's owner did not answer in time; `text` is empty
    ByWx,     // not read here (no X11 display, or the editor owns the clipboard): ask wx
};

// Notes that this program has just put text on the clipboard: its owner window is then known as
// this program's own, which answers only on the GUI thread, so wx reads from it.
void NoteClipboardTaken();

// Reads the clipboard's UTF-8 text over a connection of its own to the X server, stopping once
// it holds more than `limit` bytes.
ClipboardRead ReadClipboardText(size_t limit, std::string& text);
