// The rules of the editor's commands that need no session: which levels the keys reach, and
// the file Save as writes.
#pragma once

#include <string>

#include "editor/Document.h"
#include "editor/ViewState.h"

// The level the left (-1) or right (+1) key leads to from `level`, or -1 for none.
int NextLevel(int level, int direction);
// Home (-50), End (+50), Page Up (-10), Page Down (+10): the level a jump of `delta` leads to from
// `level`, held within 0-49; a jump that lands on the skipped level 16 goes one further.
int JumpTarget(int level, int delta);
// Whether level n can be shown by the keys and Go to (0-49, not 16).
bool IsReachableLevel(int n);
// A count of map cells in Polish, the noun in its form for the number: "1 pole", "3 pola", "5 pól".
std::string CellCount(long n);
// The last part of a path: the file's own name.
std::string FileNameOf(const std::string& path);
// The tool's name as the status bar gives it.
const char* ToolName(Tool tool);

// The file Save as writes for the name its dialog gave. A name without any extension is meant as a
// cartridge and gets ".nes", unless a file of exactly that name exists (the user picked it).
// `replacesOther` tells when that ".nes" name is an existing file the user never named.
std::string SaveAsPath(const std::string& chosen, bool& replacesOther);
// The longest line a message box shows whole.
constexpr size_t kBoxLineChars = 90;
// `text` with each line longer than `maxChars` characters (UTF-8) cut in its middle to that many,
// "…" standing for what was left out: a message box never grows wider than the screen.
std::string ShortenLines(const std::string& text, size_t maxChars = kBoxLineChars);
// `text` with each line longer than `maxChars` characters broken at blanks into lines that fit;
// only a word longer than a line is then cut as ShortenLines cuts it, so advice is seen whole.
std::string WrapLines(const std::string& text, size_t maxChars = kBoxLineChars);
// Whether the file name (the path's last part) holds * or ?: a pattern left in the name field of a
// file dialog, never meant as a name.
bool NameHasWildcard(const std::string& path);
// Save over a file another program changed meanwhile: the status bar's notice when Save refuses,
// and the question the window asks first (the file's name, shortened where needed, goes in it).
extern const char* const kChangedOnDiskNotice;
// The "Error" box's first line when Open cannot read a file (its path and the system's reason follow).
extern const char* const kUnreadableFileText;
extern const char* const kChangedOnDiskCaption;
std::string ChangedOnDiskQuestion(const std::string& fileName);

extern const char* const kWildcardNameCaption;
extern const char* const kWildcardNameText;

// The main window's title: the program's, then " - " and the open file's name, with "*" before
// the name while there are unsaved edits; the program's alone without a file.
std::string WindowTitle(const std::string& program, const std::string& path, bool unsaved);
