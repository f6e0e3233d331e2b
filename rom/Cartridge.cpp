#include "rom/Cartridge.h"
// STUB
bool cartridgeUsable = false;
const char* const kBadRomText = "Skopany plik.\n\nJesteś pewien, że to\nrom z Tamlo?";
const char* const kSaveFailedText = "Nie udało się zapisać pliku.";
static MessageBoxHook hook;
bool IsCartridgeUsable() { return cartridgeUsable; }
void MarkCartridgeUsable() { cartridgeUsable = true; }
void ReportBadRom() { cartridgeUsable = false; }
void SetMessageBoxHook(MessageBoxHook h) { hook = h; }
void ShowMessageBox(const char* c, const char* t) { if (hook) hook(c, t); }
void OpenCartridgeCommand(const std::string&) {}
void SaveAsCartridgeCommand(const std::string&) {}
