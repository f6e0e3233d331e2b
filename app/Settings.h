// What the editor keeps between runs: the recent files, the file dialogs' last folder, the view
// (zoom, grid, overview) and the emulator command, in settings.ini under the user's configuration
// folder. Nothing here ever stops the editor: what cannot be read is a default, what cannot be
// written is lost, each with a note on standard error.
#pragma once

#include <wx/filehistory.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <memory>

class wxFileConfig;

class Settings {
public:
    static constexpr int kRecentFiles = 9;
    static constexpr int kMaxZoom = 4;

    // The recent files' menu items take the ids firstRecentId to firstRecentId + 8.
    explicit Settings(int firstRecentId);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // $XDG_CONFIG_HOME/tamloedit/settings.ini, or ~/.config/tamloedit/settings.ini.
    static wxString DefaultPath();

    // Reads the file; a missing one quietly gives the defaults. An unreadable or damaged file, or
    // a value out of range, gives the defaults for what could not be read and one line on
    // standard error. The recent list fills the menus given to Recent().UseMenu.
    void Load(const wxString& path = DefaultPath());
    // Writes the file anew (a temporary file beside it, renamed over it), creating its folder;
    // false when it could not, with a note on standard error the first time a reason comes up.
    bool Save();
    const wxString& Path() const { return path_; }

    // The last files opened or saved, most recent first.
    wxFileHistory& Recent() { return recent_; }

    // The folder of the last file chosen in the Open or Save as dialog; empty for none.
    const wxString& LastFolder() const { return lastFolder_; }
    void SetLastFolder(const wxString& folder) { lastFolder_ = folder; }
    // Screen pixels per picture pixel, 1 to kMaxZoom.
    int Zoom() const { return zoom_; }
    void SetZoom(int zoom);
    bool Grid() const { return grid_; }
    void SetGrid(bool on) { grid_ = on; }
    bool Overview() const { return overview_; }
    void SetOverview(bool on) { overview_ = on; }
    // The window's client size when it was last not maximized (wxDefaultSize for none kept), and
    // whether it was maximized.
    wxSize WindowSize() const { return windowSize_; }
    void SetWindowSize(wxSize size) { windowSize_ = size; }
    bool Maximized() const { return maximized_; }
    void SetMaximized(bool on) { maximized_ = on; }
    // The command line that starts an emulator; empty for none.
    const wxString& EmulatorCommand() const { return emulatorCommand_; }
    void SetEmulatorCommand(const wxString& command) { emulatorCommand_ = command; }
    // The window's language: "" follows the locale, else "pl" or "en". Applied at the next start.
    const wxString& Language() const { return language_; }
    void SetLanguage(const wxString& language) { language_ = language; }
    // The language kept in the file, read before the window is made; "" for none or a bad one
    // (Load gives the note).
    static wxString KeptLanguage(const wxString& path = DefaultPath());

private:
    // The file as read, so that entries this version does not know are written back; an empty one
    // when the file was missing or damaged.
    std::unique_ptr<wxFileConfig> config_;
    wxString path_;
    wxFileHistory recent_;
    wxString lastFolder_;
    int zoom_ = 1;
    bool grid_ = false;
    bool overview_ = false;
    wxSize windowSize_ = wxDefaultSize;
    bool maximized_ = false;
    wxString emulatorCommand_;
    wxString language_;
    wxString lastSaveFailure_;  // the note already given, so each Save does not repeat it
};
