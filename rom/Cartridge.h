// The cartridge file and the program's one report of damaged cartridge data.
//
// iNES file as written (offset, size, meaning):
//   0       4           4E 45 53 1A  signature
//   4       1           0x10         sixteen 16 KiB program banks
//   5       1           0x00         no character banks
//   6       1           0x71         vertical mirroring, mapper low nibble 7
//   7       1           0x40         mapper high nibble 4 (mapper 71)
//   8       8           zeros
//   16      16 * 0x4000 banks 0..15 in order
// On reading, the first 16 bytes are skipped unexamined; missing bytes read as 0xFF.
#pragma once

#include <array>
#include <cstdint>

constexpr std::array<uint8_t, 16> CartridgeHeader = {
    0x4E, 0x45, 0x53, 0x1A, 0x10, 0x00, 0x71, 0x40, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr long kCartridgeFileSize = 16 + 16L * 0x4000;

extern bool cartridgeUsable;

bool IsCartridgeUsable();
void MarkCartridgeUsable();
// Clears the usable flag, shows the "Error" box, blackens the screen surface (through the
// hook the editor installs).
void ReportBadRom();
using ClearScreenHook = void (*)();
void SetClearScreenHook(ClearScreenHook hook);

// The window installs a function that shows a modal message box; tests install a recorder.
// Texts are UTF-8.
using MessageBoxHook = void (*)(const char* caption, const char* text);
void SetMessageBoxHook(MessageBoxHook hook);
void ShowMessageBox(const char* caption, const char* text);

extern const char* const kBadRomText;
extern const char* const kSaveFailedText;
