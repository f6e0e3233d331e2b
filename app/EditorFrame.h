// The main window: menus, the Help and About boxes, the cartridge commands.
#pragma once

#include <wx/wx.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <wx/timer.h>

#include "editor/Document.h"

#include "app/PlayDialogs.h"
#include "app/Settings.h"
#include "editor/EditorSession.h"

class ScreenPanel;
class ToolStrip;
class OverviewPanel;

enum {
    ID_FRAME = 10000,
    ID_PANEL = 10001,
    ID_OPEN = 10002,
    ID_SAVE_AS = 10003,
    ID_EXIT = 10004,
    ID_HELP = 10005,
    ID_ABOUT = 10006,
    ID_UNDO = 10007,
    ID_REDO = 10008,
    ID_GO_TO_LEVEL = 10009,
    ID_SAVE = 10010,
    ID_TOOL_SELECT = 10011,  // the four tools in Tool's order
    ID_TOOL_BRUSH = 10012,
    ID_TOOL_RECTANGLE = 10013,
    ID_TOOL_FILL = 10014,
    ID_GRID = 10015,
    ID_COPY = 10016,
    ID_PASTE = 10017,
    ID_REPLACE = 10018,
    ID_SQUARE = 10019,
    ID_PALETTE = 10020,
    ID_FIND_USES = 10021,
    ID_ZOOM_IN = 10022,
    ID_ZOOM_OUT = 10023,
    ID_ZOOM_ACTUAL = 10024,
    ID_OVERVIEW = 10025,
    ID_RECENT_FIRST = 10040,  // File > Open Recent: the nine files, most recent first
    ID_RECENT_LAST = 10048,
    ID_PLAY = 10030,
    ID_PREFERENCES = 10031,
    ID_PLAY_FROM_LEVEL = 10032,
    ID_EXPORT_LEVEL = 10033,
    ID_IMPORT_LEVEL = 10034,
    ID_HISTORY = 10035,
};

class RecoveryJournal;
struct FoundJournal;

class EditorFrame : public wxFrame {
public:
    EditorFrame();

    ScreenPanel* panel = nullptr;  // the only child, owned as a wx child window

    void OnOpen(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnGoToLevel(wxCommandEvent& event);
    void OnTool(wxCommandEvent& event);
    void OnGrid(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnPaste(wxCommandEvent& event);
    void OnReplace(wxCommandEvent& event);
    void OnDefinitionDialog(wxCommandEvent& event);
    void OnZoom(wxCommandEvent& event);
    // File > Play: the cartridge with its edits in the emulator (Play from this level: in the copy
    // whose game starts at the level shown); File > Preferences: its command.
    void OnPlay(wxCommandEvent& event);
    void OnPreferences(wxCommandEvent& event);
    void OnLevelMap(wxCommandEvent& event);  // File > Eksportuj poziom... and Importuj poziom...
    void OnOverview(wxCommandEvent& event);
    // Sizes the window to the picture at its zoom, with the overview when it is shown.
    void FitToPicture();
    // Brings the title, the menus' states, the tool strip and the status bar up to date.
    void ShowState();
    void ScheduleShowState();
    // The session the window works on (the application owns it); null for none.
    void Attach(EditorSession* session);
    // File > Open of `path`, as the menu does once its dialog has given the path.
    void OpenPath(const std::string& path);
    // File > Open Recent: opens the chosen file as File > Open does, or drops it from the list
    // when it is gone.
    void OnRecent(wxCommandEvent& event);
    // Reads the kept settings (the recent list, the zoom) at start-up, before the window's size is
    // set; the application applies the grid once the session is attached.
    void LoadSettings();
    // The window's kept size and maximized state, once it is laid out at its start size.
    void ApplyKeptSize();
    // What the window and its parts keep between runs, View > Overview's state and File >
    // Preferences' emulator command included (Settings::Overview, Settings::EmulatorCommand).
    Settings& settings() { return settings_; }
    // At start-up: offers back the edits of journals a killed editor left (FrameRecovery.cpp).
    void OfferRecovery();
    // The same for the journals of `path`, just opened.
    void OfferRecoveryOf(const std::string& path);
    // The edits are saved or dropped: their journal goes.
    void FinishRecovery();
    // File > History...: the versions earlier Saves replaced; one comes back as edits.
    void OnHistory(wxCommandEvent& event);
    ~EditorFrame() override;

private:
    EditorSession* session_ = nullptr;
    ToolStrip* tools_ = nullptr;  // wx child windows
    OverviewPanel* overview_ = nullptr;
    // What the title and the status bar's fields show, so each is set only when it changes.
    std::string title_;
    std::string status_[5];
    int widths_[5] = {};  // the status bar's fields; the notice's is 0 while it has none
    // The tool and the grid as the menu and the tool bar show them, once set.
    std::optional<int> toolShown_;
    std::optional<bool> gridShown_;
    // Whether Undo and Redo are enabled in the menu, once set; changed only when that changes.
    std::optional<bool> undoEnabled_, redoEnabled_;
    std::string undoName_, redoName_;  // the steps the Edit menu's items name
    // Modal dialogs take the keyboard focus; the cursor keys must reach the panel again.
    void FocusPanel();
    // The Save-as dialog and command; true when the file was written.
    bool SaveAs();
    // File > Save over the open file, asking first when another program changed it; true when saved.
    bool SaveOver();
    // Asks about unsaved edits before they would be dropped; true when the command may go on.
    bool MayDropEdits(const char* question);
    // The client size at 1x: the smallest the window may be.
    wxSize StartClientSize() const;
    // The zoom as View > Zoom sets it, the window fitted to it.
    void ZoomTo(int zoom);
    // A file opened or saved goes to the top of File > Open Recent, and the settings are saved.
    void KeepRecent(const std::string& path);
    // Takes the zoom and the grid from the window and writes the settings file.
    void SaveSettings();
    Settings settings_{ID_RECENT_FIRST};
    Document::Subscription documentNotices_;
    EditorSession::ViewSubscription viewNotices_;
    bool stateScheduled_ = false;
    wxSize fitted_;  // the client size the last fit asked for
    EmulatorRunner emulators_;  // removes the copies it played when the window goes

    // The recovery journal of the session's document and what drives it (FrameRecovery.cpp).
    // Each step is appended as it ends; the timer, started by a step, takes it to the disk a
    // second later, so a brush stroke's many steps cost one flush and nothing polls.
    std::unique_ptr<RecoveryJournal> recovery_;
    Document::Subscription recoverySteps_;
    wxTimer syncTimer_;
    void StartRecovery();
    void OnSyncTimer(wxTimerEvent& event);
    void ShowRecoveryWarning();
    // Opens `path` for File > Open and its kin, with no question about journals.
    bool OpenPlain(const std::string& path);
    enum class Offered { Restored, SetAside, Left };
    Offered OfferJournal(const FoundJournal& journal);
    // What a Save replaced: read before it writes, kept as a version after.
    void BeforeSave(const std::string& path);
    void AfterSave(const std::string& path);
    std::vector<uint8_t> replaced_;
    bool hadReplaced_ = false;

    wxDECLARE_CLASS(EditorFrame);
    wxDECLARE_EVENT_TABLE();
};
