// The editor screen and its commands: what the window, the tools, the tests and the fuzzer do
// to the editor, without a window. The global state holders keep the data; these functions are
// the only road by which a front end changes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The two widgets' click callbacks.
int LevelClick(int x, int y, int code);
int SquaresListClick(int x, int y, int code);
// The level the left (-1) or right (+1) key leads to from `level`, or -1 for none.
int NextLevel(int level, int direction);
// Creates the two widgets and sizes the banks and tables, as at start-up.
void BuildWidgets();
// One redraw cycle's drawing: objects, both cursors and Compose while the cartridge is usable.
void DrawFrame();

// Shows level n as the cursor keys and Open do: loads it and drops the object selection.
void ShowLevel(int n);
// The left (-1) or right (+1) cursor key.
void StepLevel(int direction);

// The Open and Save-as commands after their file dialogs have given a path. A file read
// starts an empty journal; Save as returns true when the whole file was written.
void OpenCartridgeCommand(const std::string& path);
bool SaveAsCartridgeCommand(const std::string& path);
// The file Save as writes for the name its dialog gave. A name without any extension is meant as a
// cartridge and gets ".nes", unless a file of exactly that name exists (the user picked it).
// `replacesOther` tells when that ".nes" name is an existing file the user never named.
std::string SaveAsPath(const std::string& chosen, bool& replacesOther);

// Undo and redo of the journal's edit steps. A step of another level first shows that level, as
// the cursor keys would. False when there was nothing to do (no usable cartridge, a drag under
// way, or no step).
bool UndoCommand();
bool RedoCommand();
bool CanUndo();
bool CanRedo();
// True when the bytes differ from what the last Open or Save as left in a file.
bool HasUnsavedEdits();

// Where every byte written into the cartridge reaches the journal; a write outside a command's
// step becomes a step of its own.
void RecordByteWrite(size_t bank, size_t offset, uint8_t before, uint8_t after);

// The left mouse button and the pointer over the editor's picture, in screen pixels. A press
// selects a cell, picks a square (writing it into the selected cell) or grabs an object, which
// then follows the pointer every redraw cycle until the release.
void PointerPress(int x, int y);
void PointerRelease(int x, int y);
void PointerMove(int x, int y);

// Home (-50), End (+50), Page Up (-10), Page Down (+10): the level a jump of `delta` leads to from
// `level`, held within 0-49; a jump that lands on the skipped level 16 goes one further.
int JumpTarget(int level, int delta);
// Shows the level a jump leads to, as the cursor keys would; nothing when it is the level shown.
void JumpLevel(int delta);
// Whether level n can be shown by the keys and Go to (0-49, not 16).
bool IsReachableLevel(int n);
// A wheel turned by `steps` notches (positive: up, or left) over the map or the picker scrolls it
// by one square a notch, vertically or sideways; nothing elsewhere.
void PointerWheel(int x, int y, int steps, bool sideways);

// The status line: the level shown, the cell under the pointer and the square it holds, the
// selected cell, the selected object and a mark while there are unsaved edits.
std::string StatusText();
