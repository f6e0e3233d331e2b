/*
 * Builds the main window's menus and turns their commands into calls on the cartridge and undo
 * functions of the editor. Opening another file and closing the window both pass through
 * MayDropEdits first, which can lead into SaveAs, so unsaved edits are dropped only after a choice
 * or a forced close. Handlers that show a dialog hand the focus back to the panel afterwards.
 */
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
    EVT_MENU(ID_UNDO, SDLFrame::OnUndo)
    EVT_MENU(ID_REDO, SDLFrame::OnRedo)
    EVT_UPDATE_UI(ID_UNDO, SDLFrame::OnUpdateUndo)
    EVT_UPDATE_UI(ID_REDO, SDLFrame::OnUpdateRedo)
    EVT_CLOSE(SDLFrame::OnClose)
wxEND_EVENT_TABLE()

namespace {

// Pairs of description and pattern separated by bars, as wx file dialogs expect; shared by opening
// and saving.
const char* const kWildcard = "NES files (*.nes)|*.nes|All files|*.*";

}  // namespace

SDLFrame::SDLFrame() {
    // The style has no resize border and no maximize box, so the user cannot change the window's
    // size.
    Create(nullptr, ID_FRAME, "TamloEdit ver. alpha alpha alpha", wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX, "frame");

    auto* bar = new wxMenuBar(0);  // wx child objects: owned by the frame
    auto* file = new wxMenu(wxEmptyString, 0);
    file->Append(ID_OPEN, "&Open", wxEmptyString);
    file->Append(ID_SAVE_AS, "&Save as", wxEmptyString);
    file->AppendSeparator();
    file->Append(ID_EXIT, "E&xit", wxEmptyString);
    bar->Append(file, "&File");
    auto* edit = new wxMenu(wxEmptyString, 0);
    // The text after the tab is both shown in the menu and registered by wx as the item's
    // shortcut.
    edit->Append(ID_UNDO, "&Undo\tCtrl+Z", wxEmptyString);
    edit->Append(ID_REDO, "&Redo\tCtrl+Y", wxEmptyString);
    bar->Append(edit, "&Edit");
    auto* help = new wxMenu(wxEmptyString, 0);
    help->Append(ID_HELP, "Pomocy!", wxEmptyString);
    help->AppendSeparator();
    help->Append(ID_ABOUT, "About", wxEmptyString);
    bar->Append(help, "&Help");
    SetMenuBar(bar);

    panel = new SDLPanel(this);

    // A menu item shows one shortcut; redo has a second one.
    wxAcceleratorEntry extra[] = {{wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', ID_REDO}};
    // The entry sends the same ID_REDO command as the menu item, so both shortcuts end in OnRedo.
    SetAcceleratorTable(wxAcceleratorTable(1, extra));
}

void SDLFrame::FocusPanel() {
    // panel is null until the constructor has created it.
    if (panel) panel->SetFocus();
}

// True means the caller may go on. Yes leads to SaveAs and counts only if the file was really
// saved: cancelling the file dialog there also cancels the open or close that asked. No gives the
// edits up, and Cancel or closing the box returns false.
bool SDLFrame::MayDropEdits(const char* question) {
    if (!HasUnsavedEdits()) return true;
    wxMessageDialog box(this, wxString::FromUTF8("Plansze mają niezapisane zmiany.\n\n") + wxString::FromUTF8(question),
                             wxString::FromUTF8("Niezapisane zmiany"), wxYES_NO | wxCANCEL | wxICON_QUESTION);
    box.SetYesNoCancelLabels(wxString::FromUTF8("&Zapisz jako..."), wxString::FromUTF8("&Porzuć zmiany"),
                             wxString::FromUTF8("&Anuluj"));
    const int answer = box.ShowModal();
    FocusPanel();
    if (answer == wxID_YES) return SaveAs();
    return answer == wxID_NO;
}

void SDLFrame::OnOpen(wxCommandEvent&) {
    // Asked before the file dialog, so after "No" the edits are still there if the user then
    // cancels choosing a file; they are at stake only once a path is chosen.
    if (!MayDropEdits("Zapisać je przed otwarciem innego pliku?")) return;
    wxString path = wxFileSelector("Choose a file to open", wxEmptyString, wxEmptyString, wxEmptyString,
                                   kWildcard, wxFD_OPEN);
    FocusPanel();
    // wxFileSelector returns an empty string when cancelled.
    if (path.empty()) return;
    // fn_str gives the path in the file system's encoding, which need not be UTF-8.
    OpenCartridgeCommand(std::string(path.fn_str()));
    FocusPanel();
}

void SDLFrame::OnSaveAs(wxCommandEvent&) { SaveAs(); }

bool SDLFrame::SaveAs() {
    // With no usable cartridge there is nothing to write; false also keeps MayDropEdits from
    // treating the edits as saved.
    if (!IsCartridgeUsable()) return false;
    wxString path = wxFileSelector("Save As", wxEmptyString, "*.nes", wxEmptyString, kWildcard, wxFD_SAVE);
    FocusPanel();
    if (path.empty()) return false;
    // The result is kept until the focus is restored, and then tells MayDropEdits whether the
    // edits reached a file.
    const bool saved = SaveAsCartridgeCommand(std::string(path.fn_str()));
    FocusPanel();
    return saved;
}

// Close(false) allows a veto, so Exit takes the same path through OnClose, with its question, as
// the window's close button.
void SDLFrame::OnQuit(wxCommandEvent&) { Close(false); }

void SDLFrame::OnClose(wxCloseEvent& event) {
    // A forced close (the desktop session ending) asks nothing.
    if (event.CanVeto() && !MayDropEdits("Zapisać je przed wyjściem?")) {
        event.Veto();
        return;
    }
    // Destroy delays deleting a top-level window until its pending events are handled, so it may
    // be called from the window's own handler.
    Destroy();
}

void SDLFrame::OnUndo(wxCommandEvent&) { UndoCommand(); }

void SDLFrame::OnRedo(wxCommandEvent&) { RedoCommand(); }

// wx sends update events by itself while idle or as menus open, so the item's greyed state follows
// the undo history without calls from the editing code.
void SDLFrame::OnUpdateUndo(wxUpdateUIEvent& event) { event.Enable(CanUndo()); }

void SDLFrame::OnUpdateRedo(wxUpdateUIEvent& event) { event.Enable(CanRedo()); }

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
