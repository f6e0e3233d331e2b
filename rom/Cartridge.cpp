/*
 * Damage reports take one of two routes, chosen by whether `opening` is empty, and both end in the
 * optional `messages` sink and `damaged` callback.
 */
#include "rom/Cartridge.h"

const char* const kBadRomText = "Skopany plik.\n\nJesteś pewien, że to\nrom z Tamlo?";
const char* const kSaveFailedText = "Nie udało się zapisać pliku.";

void Cartridge::ReportBadRom(const std::string& why) {
    if (!opening.empty()) {
        ReportOpenFailed(opening, "not a Tamlo cartridge: " + (why.empty() ? std::string("damaged level data") : why));
        // Without this return the box and `damaged` would each come twice.
        return;
    }
    usable = false;
    ShowMessageBox("Error", kBadRomText);
    if (damaged) damaged();
}

void Cartridge::ReportOpenFailed(const std::string& path, const std::string& reason) {
    usable = false;
    const std::string text = std::string(kBadRomText) + "\n\n" + path + "\n" + reason;
    // `text` dies with this call, so a sink that keeps the message must copy it.
    ShowMessageBox("Error", text.c_str());
    if (damaged) damaged();
}

void Cartridge::ShowMessageBox(const char* caption, const char* text) const {
    if (messages) messages(caption, text);
}
