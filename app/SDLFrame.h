// The main window: menus, the Help and About boxes, the cartridge commands.
#pragma once

#include <wx/wx.h>

class SDLPanel;

enum {
    ID_FRAME = 10000,
    ID_PANEL = 10001,
    ID_OPEN = 10002,
    ID_SAVE_AS = 10003,
    ID_EXIT = 10004,
    ID_HELP = 10005,
    ID_ABOUT = 10006,
};

class SDLFrame : public wxFrame {
public:
    SDLFrame();

    SDLPanel* panel = nullptr;  // the only child, owned as a wx child window

    void OnOpen(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);

private:
    // Modal dialogs take the keyboard focus; the cursor keys must reach the panel again.
    void FocusPanel();

    wxDECLARE_CLASS(SDLFrame);
    wxDECLARE_EVENT_TABLE();
};
