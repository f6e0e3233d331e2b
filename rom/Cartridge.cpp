#include "rom/Cartridge.h"

const char* const kBadRomText = "Skopany plik.\n\nJesteś pewien, że to\nrom z Tamlo?";
const char* const kSaveFailedText = "Nie udało się zapisać pliku.";

void Cartridge::ReportBadRom() {
    usable = false;
    ShowMessageBox("Error", kBadRomText);
    if (damaged) damaged();
}

void Cartridge::ShowMessageBox(const char* caption, const char* text) const {
    if (messages) messages(caption, text);
}
