// File > Play and File > Preferences: the cartridge with its edits started in an emulator, and the
// dialog that sets the emulator's command line.
#pragma once

#include <wx/string.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <functional>
#include <string>

#include "editor/Emulator.h"

class EditorSession;

// Starts emulators for the window and watches them with a timer, never blocking it.
class EmulatorRunner : private wxTimer {
public:
    // Shows a message of a Play that went wrong, now or when the emulator failed at once.
    using Report = std::function<void(const std::string& text)>;

    EmulatorRunner() = default;
    ~EmulatorRunner() override { Stop(); }

    // The session's cartridge in the emulator the command (empty: the default) leads to; with a
    // start level, the copy in which the game starts there.
    // True when the emulator was started.
    bool Play(const EditorSession& session, const wxString& command, Report report, int startLevel = 0);

private:
    void Notify() override;
    EmulatorPlayer player_;
    Report report_;
};

// The command Play uses: the kept one, or DefaultEmulatorCommand when none is kept.
std::string EmulatorCommandOrDefault(const wxString& kept);

// File > Preferences: asks for the emulator's command line and the window's language. `command` is
// the kept one (empty for the default, which the field then shows); `language` "" (the locale's),
// "pl" or "en". False when cancelled; otherwise `command` is what was typed, or empty when that is
// the default or nothing, and `language` the one chosen.
bool RunPreferencesDialog(wxWindow* parent, wxString& command, wxString& language);
