#include "rom/Cartridge.h"

#include "level/LevelLoader.h"
#include "level/LevelState.h"
#include "rom/RomImage.h"
#include "widgets/WidgetSet.h"

bool cartridgeUsable = false;

const char* const kBadRomText = "Skopany plik.\n\nJesteś pewien, że to\nrom z Tamlo?";
const char* const kSaveFailedText = "Nie udało się zapisać pliku.";

namespace {
MessageBoxHook messageBoxHook = nullptr;
}  // namespace

bool IsCartridgeUsable() { return cartridgeUsable; }

void MarkCartridgeUsable() { cartridgeUsable = true; }

void ReportBadRom() {
    cartridgeUsable = false;
    ShowMessageBox("Error", kBadRomText);
    ClearScreen();
}

void SetMessageBoxHook(MessageBoxHook hook) { messageBoxHook = hook; }

void ShowMessageBox(const char* caption, const char* text) {
    if (messageBoxHook) messageBoxHook(caption, text);
}

void OpenCartridgeCommand(const std::string& path) {
    MarkCartridgeUsable();
    if (romImage.LoadCartridge(path) != 0) {
        ReportBadRom();
        return;
    }
    LoadLevel(levelState, 0);
}

void SaveAsCartridgeCommand(const std::string& path) {
    if (!IsCartridgeUsable()) return;
    if (romImage.SaveCartridge(path) != 0) ShowMessageBox("Error", kSaveFailedText);
}
