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
#include <functional>
#include <string>

#include "rom/RomImage.h"

constexpr std::array<uint8_t, 16> CartridgeHeader = {
    0x4E, 0x45, 0x53, 0x1A, 0x10, 0x00, 0x71, 0x40, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr long kCartridgeFileSize = 16 + 16L * 0x4000;

// Texts are UTF-8; the window shows a modal message box, tests record them.
using MessageSink = std::function<void(const char* caption, const char* text)>;

// A cartridge as an editor holds it: its banks, whether they can be worked on (a file opened and
// no damage met since), and where its reports go.
struct Cartridge {
    RomImage rom;
    bool usable = false;
    MessageSink messages;
    std::function<void()> damaged;  // after a damage report: the views blacken the screen
    // The file being opened, while an Open reads it and its first level: a report then names it.
    std::string opening;

    // Clears the usable flag, shows the "Error" box, then tells `damaged`. `why` says what was
    // found damaged ("a level name runs too long"); the box shows it only while a file is being opened.
    void ReportBadRom(const std::string& why = {});
    // The "Error" box of an Open that failed: the damage text, then the file's name and the reason
    // on lines of their own. Clears the usable flag and tells `damaged`, as ReportBadRom.
    void ReportOpenFailed(const std::string& path, const std::string& reason);
    void ShowMessageBox(const char* caption, const char* text) const;
};

extern const char* const kBadRomText;
extern const char* const kSaveFailedText;
