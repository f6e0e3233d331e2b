#include "app/SDLFrame.h"

#include "app/SDLPanel.h"
#include "editor/Editor.h"
#include "rom/Cartridge.h"

wxIMPLEMENT_CLASS(SDLFrame, wxFrame);

wxBEGIN_EVENT_TABLE(SDLFrame, wxFrame)
    EVT_MENU(ID_OPEN, SDLFrame::OnOpen)
    EVT_MENU(ID_SAVE_AS, SDLFrame::OnSaveAs)
    EVT_MENU(ID_EXIT, SDLFrame::OnQuit)
    EVT_MENU(ID_HELP, SDLFrame::OnHelp)
    EVT_MENU(ID_ABOUT, SDLFrame::OnAbout)
wxEND_EVENT_TABLE()

namespace {

const char* const kWildcard = "NES files (*.nes)|*.nes|All files|*.*";

}  // namespace

SDLFrame::SDLFrame() {
    Create(nullptr, ID_FRAME, "TamloEdit ver. alpha alpha alpha", wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX, "frame");

    auto* bar = new wxMenuBar(0);  // wx child objects: owned by the frame
    auto* file = new wxMenu(wxEmptyString, 0);
    file->Append(ID_OPEN, "&Open", wxEmptyString);
    file->Append(ID_SAVE_AS, "&Save as", wxEmptyString);
    file->AppendSeparator();
    file->Append(ID_EXIT, "E&xit", wxEmptyString);
    bar->Append(file, "&File");
    auto* help = new wxMenu(wxEmptyString, 0);
    help->Append(ID_HELP, "Pomocy!", wxEmptyString);
    help->AppendSeparator();
    help->Append(ID_ABOUT, "About", wxEmptyString);
    bar->Append(help, "&Help");
    SetMenuBar(bar);

    panel = new SDLPanel(this);
}

void SDLFrame::FocusPanel() {
    if (panel) panel->SetFocus();
}

void SDLFrame::OnOpen(wxCommandEvent&) {
    wxString path = wxFileSelector("Choose a file to open", wxEmptyString, wxEmptyString, wxEmptyString,
                                   kWildcard, wxFD_OPEN);
    FocusPanel();
    if (path.empty()) return;
    OpenCartridgeCommand(std::string(path.fn_str()));
    FocusPanel();
}

void SDLFrame::OnSaveAs(wxCommandEvent&) {
    if (!IsCartridgeUsable()) return;
    wxString path = wxFileSelector("Save As", wxEmptyString, "*.nes", wxEmptyString, kWildcard, wxFD_SAVE);
    FocusPanel();
    if (path.empty()) return;
    SaveAsCartridgeCommand(std::string(path.fn_str()));
    FocusPanel();
}

void SDLFrame::OnQuit(wxCommandEvent&) { Close(false); }

void SDLFrame::OnHelp(wxCommandEvent&) {
    wxMessageBox(wxString::FromUTF8("Plansze zmienia się kursorami (prawo, lewo)."), "Help",
                 wxOK | wxICON_INFORMATION);
    FocusPanel();
}

void SDLFrame::OnAbout(wxCommandEvent&) {
    wxMessageBox(wxString::FromUTF8("TamloEdit\n"
                                    "by the TamloEdit developers\n"
                                    "2006\n"
                                    "\n"
                                    "Wszelkie błędy, etc. zgłaszać na:\n"
                                    "the TamloEdit issue tracker"),
                 "about TamloEdit", wxOK | wxICON_INFORMATION);
    FocusPanel();
}
