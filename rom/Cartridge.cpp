#include "rom/Cartridge.h"


bool cartridgeUsable = false;

const char* const kBadRomText = "Skopany plik.\n\nJesteś pewien, że to\nrom z Tamlo?";
const char* const kSaveFailedText = "Nie udało się zapisać pliku.";

namespace {
MessageBoxHook messageBoxHook = nullptr;
ClearScreenHook clearScreenHook = nullptr;
}  // namespace

bool IsCartridgeUsable() { return cartridgeUsable; }

void MarkCartridgeUsable() { cartridgeUsable = true; }

void ReportBadRom() {
    cartridgeUsable = false;
    ShowMessageBox("Error", kBadRomText);
    if (clearScreenHook) clearScreenHook();
}

void SetClearScreenHook(ClearScreenHook hook) { clearScreenHook = hook; }

void SetMessageBoxHook(MessageBoxHook hook) { messageBoxHook = hook; }

void ShowMessageBox(const char* caption, const char* text) {
    if (messageBoxHook) messageBoxHook(caption, text);
}
