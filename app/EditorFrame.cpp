#include "app/EditorFrame.h"

#include <wx/display.h>

#include "app/DefinitionDialogs.h"
#include "app/OverviewPanel.h"
#include "app/ScreenPanel.h"
#include "app/StatusFields.h"
#include "app/ClipboardText.h"
#include "app/FileNames.h"
#include "app/FileQuestions.h"
#include "app/HelpDialog.h"
#include "app/ReportText.h"
#ifdef TAMLO_LEVEL_MAPS
#include "app/LevelMapMenu.h"
#endif
#include "app/ToolIcons.h"
#include "app/ToolStrip.h"
#include "app/Translate.h"
#include "editor/HelpTable.h"
#include "editor/ToolRegistry.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/iconbndl.h>
#include <wx/stdpaths.h>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "editor/Recovery.h"

wxIMPLEMENT_CLASS(EditorFrame, wxFrame);

wxBEGIN_EVENT_TABLE(EditorFrame, wxFrame)
    EVT_MENU(ID_OPEN, EditorFrame::OnOpen)
    EVT_MENU(ID_SAVE, EditorFrame::OnSave)
    EVT_MENU(ID_SAVE_AS, EditorFrame::OnSaveAs)
    EVT_MENU(ID_EXIT, EditorFrame::OnQuit)
    EVT_MENU(ID_HELP, EditorFrame::OnHelp)
    EVT_MENU(ID_ABOUT, EditorFrame::OnAbout)
    EVT_MENU(ID_UNDO, EditorFrame::OnUndo)
    EVT_MENU(ID_REDO, EditorFrame::OnRedo)
    EVT_CLOSE(EditorFrame::OnClose)
    EVT_MENU(ID_GO_TO_LEVEL, EditorFrame::OnGoToLevel)
    EVT_MENU_RANGE(ID_TOOL_SELECT, ID_TOOL_FILL, EditorFrame::OnTool)
    EVT_MENU(ID_GRID, EditorFrame::OnGrid)
    EVT_MENU(ID_COPY, EditorFrame::OnCopy)
    EVT_MENU(ID_PASTE, EditorFrame::OnPaste)
    EVT_MENU(ID_REPLACE, EditorFrame::OnReplace)
    EVT_MENU_RANGE(ID_SQUARE, ID_FIND_USES, EditorFrame::OnDefinitionDialog)
    EVT_MENU_RANGE(ID_ZOOM_IN, ID_ZOOM_ACTUAL, EditorFrame::OnZoom)
    EVT_MENU(ID_OVERVIEW, EditorFrame::OnOverview)
    EVT_MENU_RANGE(ID_RECENT_FIRST, ID_RECENT_LAST, EditorFrame::OnRecent)
    EVT_MENU(ID_PLAY, EditorFrame::OnPlay)
    EVT_MENU(ID_PLAY_FROM_LEVEL, EditorFrame::OnPlay)
    EVT_MENU(ID_PREFERENCES, EditorFrame::OnPreferences)
    EVT_MENU_RANGE(ID_EXPORT_LEVEL, ID_IMPORT_LEVEL, EditorFrame::OnLevelMap)
    EVT_MENU(ID_HISTORY, EditorFrame::OnHistory)
wxEND_EVENT_TABLE()

namespace {

const char* const kWildcard = "NES files (*.nes)|*.nes|All files|*.*";
const char* const kProgramTitle = "TamloEdit ver. alpha alpha alpha";

// Edit > Undo and Redo, with the step they would apply when there is one.
wxString StepItemLabel(bool undo, const std::string& step) {
    if (step.empty()) return undo ? Tr("&Undo\tCtrl+Z") : Tr("&Redo\tCtrl+Y");
    return wxString::Format(undo ? Tr("&Undo: %s\tCtrl+Z") : Tr("&Redo: %s\tCtrl+Y"), wxString::FromUTF8(step));
}

// The program's icon in every size found beside the program: the build folder's copies, or the
// installed ones under ../share.
wxIconBundle ProgramIcons() {
#ifdef __WXMSW__
    // The program's own icon resource (windows/tamloedit.rc) holds every size.
    return wxIconBundle("AAA_TAMLOEDIT", nullptr);
#endif
    wxIconBundle icons;
    const wxString dir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    for (int size : {16, 32, 48, 64, 128, 256}) {
        for (const wxString& path : {wxString::Format("%s/icons/tamloedit-%d.png", dir, size),
                                     wxString::Format("%s/../share/icons/hicolor/%dx%d/apps/tamloedit.png", dir, size, size)}) {
            if (wxFileExists(path)) {
                icons.AddIcon(path, wxBITMAP_TYPE_PNG);
                break;
            }
        }
    }
    return icons;
}

// The frame's command for each item of the help table.
int MenuId(MenuCommand command) {
    switch (command) {
    case MenuCommand::Open: return ID_OPEN;
    case MenuCommand::OpenRecent: return wxID_ANY;
    case MenuCommand::Save: return ID_SAVE;
    case MenuCommand::SaveAs: return ID_SAVE_AS;
    case MenuCommand::Play: return ID_PLAY;
    case MenuCommand::PlayFromLevel: return ID_PLAY_FROM_LEVEL;
    case MenuCommand::ExportLevel: return ID_EXPORT_LEVEL;
    case MenuCommand::ImportLevel: return ID_IMPORT_LEVEL;
    case MenuCommand::History: return ID_HISTORY;
    case MenuCommand::Preferences: return ID_PREFERENCES;
    case MenuCommand::Exit: return ID_EXIT;
    case MenuCommand::Undo: return ID_UNDO;
    case MenuCommand::Redo: return ID_REDO;
    case MenuCommand::Copy: return ID_COPY;
    case MenuCommand::Paste: return ID_PASTE;
    case MenuCommand::ReplaceSquare: return ID_REPLACE;
    case MenuCommand::Square: return ID_SQUARE;
    case MenuCommand::Palette: return ID_PALETTE;
    case MenuCommand::FindUses: return ID_FIND_USES;
    case MenuCommand::MapTools: return ID_TOOL_SELECT;
    case MenuCommand::ZoomIn: return ID_ZOOM_IN;
    case MenuCommand::ZoomOut: return ID_ZOOM_OUT;
    case MenuCommand::ActualSize: return ID_ZOOM_ACTUAL;
    case MenuCommand::Overview: return ID_OVERVIEW;
    case MenuCommand::Grid: return ID_GRID;
    case MenuCommand::Help: return ID_HELP;
    case MenuCommand::About: return ID_ABOUT;
    }
    return wxID_ANY;
}

}  // namespace

EditorFrame::EditorFrame() {
    Create(nullptr, ID_FRAME, kProgramTitle, wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER | wxCLOSE_BOX, "frame");

    auto* bar = new wxMenuBar(0);  // wx child objects: owned by the frame
    // The menus are the help table's: Help and the manual page describe exactly these items.
    std::vector<wxMenu*> menus;
    for (size_t i = 0; i < MenuTitles().size(); ++i) menus.push_back(new wxMenu(wxEmptyString, 0));
    for (const MenuItemEntry& item : MenuItems()) {
#ifndef TAMLO_LEVEL_MAPS
        if (item.levelMaps) continue;
#endif
        wxMenu* menu = menus[size_t(item.menu)];
        if (item.separatorBefore) menu->AppendSeparator();
        // The text after the tab is the shortcut GTK shows beside the label.
        switch (item.kind) {
        case MenuItemKind::Plain: menu->Append(MenuId(item.command), Tr(item.label), wxEmptyString); break;
        case MenuItemKind::Check: menu->AppendCheckItem(MenuId(item.command), Tr(item.label)); break;
        case MenuItemKind::Submenu: {
            auto* recent = new wxMenu(wxEmptyString, 0);  // owned by the File menu; its items are the history's
            menu->AppendSubMenu(recent, Tr(item.label));
            settings_.Recent().UseMenu(recent);
            break;
        }
        case MenuItemKind::ToolItems:
            for (const ToolEntry& tool : MapToolEntries()) menu->AppendRadioItem(ID_TOOL_SELECT + int(tool.tool), Tr(tool.menuText));
            break;
        }
    }
    for (size_t i = 0; i < menus.size(); ++i) bar->Append(menus[i], Tr(MenuTitles()[i]));
    SetMenuBar(bar);
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        ReportText("menu", bar->GetMenuLabel(i));
        for (const wxMenuItem* item : bar->GetMenu(i)->GetMenuItems()) {
            if (!item->IsSeparator()) ReportText("item", item->GetItemLabel());
        }
    }

    if (const wxIconBundle icons = ProgramIcons(); !icons.IsEmpty()) SetIcons(icons);
    // The tools under the menu bar, the picture below them.
    std::vector<ToolStrip::Button> buttons;
    for (const ToolEntry& tool : MapToolEntries())
        buttons.push_back({ID_TOOL_SELECT + int(tool.tool), DrawToolIcon(ToolIcon(tool.icon)), tool.tip});
    buttons.push_back({ID_GRID, DrawToolIcon(ToolIcon::Grid), "Siatka (G)"});
    tools_ = new ToolStrip(this, std::move(buttons));
    // The level, the tool, the place (pointer, selection, object), the last command's notice, the
    // unsaved mark. The fixed ones keep the width of their longest text, so the mark is never cut
    // off; the place and the notice share the rest, and GTK ends a cut text with "…" and shows it
    // whole as a tip.
    wxStatusBar* status = CreateStatusBar(5);
    const auto widthOf = [status](std::initializer_list<wxString> texts) {
        int widest = 0;
        for (const wxString& text : texts) widest = std::max(widest, status->GetTextExtent(text).x);
        return widest + 24;  // the field's border and padding
    };
    widths_[0] = widthOf({Tr("Plansza") + " 49 (0-49)", Tr("Brak otwartego pliku")});
    widths_[1] = 0;
    for (const ToolEntry& tool : MapToolEntries()) widths_[1] = std::max(widths_[1], widthOf({Tr(tool.name)}));
    widths_[2] = -1;
    widths_[4] = widthOf({Tr("niezapisane zmiany")});
    ShowStatusFields(*this, widths_, false);
    panel = new ScreenPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);  // owned by the frame once set
    column->Add(tools_, 0, wxEXPAND);
    // The picture takes whatever room the window has beyond its start size.
    column->Add(panel, 1, wxEXPAND);
    overview_ = new OverviewPanel(this);
    overview_->Hide();
    column->Add(overview_, 0, wxEXPAND);
    SetSizer(column);
    // The tool strip, the panel and the status bar cover the whole client area. Left to erase, the
    // frame would build a DC of its own on every repaint of the panel to clear a background nobody sees.
    SetBackgroundStyle(wxBG_STYLE_PAINT);

    // Shortcuts without a menu item of their own: redo's second one, Go to level, and zoom in's
    // second one (the key "+" shares with "=" on most keyboards).
    wxAcceleratorEntry extra[] = {{wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', ID_REDO},
                                  {wxACCEL_CTRL, 'G', ID_GO_TO_LEVEL},
                                  {wxACCEL_CTRL, '=', ID_ZOOM_IN}};
    SetAcceleratorTable(wxAcceleratorTable(3, extra));
}

void EditorFrame::Attach(EditorSession* session) {
    session_ = session;
    StartRecovery();
    if (panel) panel->Attach(session);
    if (overview_) overview_->Attach(session);
    documentNotices_.Reset();
    viewNotices_.Reset();
    if (!session_) return;
    // The title, the menus' states, the tool strip and the status bar follow the notices; many
    // notices in a row (a fill's bytes) bring one update once the command is done.
    documentNotices_ = session_->document().Listen([this](const DocumentNotice&) { ScheduleShowState(); });
    viewNotices_ = session_->ListenView([this](const EditorSession::ViewNotice&) { ScheduleShowState(); });
    ScheduleShowState();
}

void EditorFrame::ScheduleShowState() {
    if (stateScheduled_) return;
    stateScheduled_ = true;
    CallAfter([this] {
        stateScheduled_ = false;
        ShowState();
    });
}

void EditorFrame::FocusPanel() {
    if (panel) panel->SetFocus();
}

bool EditorFrame::MayDropEdits(const char* question) {
    if (!session_ || !session_->HasUnsavedEdits()) return true;
    wxMessageDialog box(this, Tr("Plansze mają niezapisane zmiany.\n\n") + Tr(question),
                             Tr("Niezapisane zmiany"), wxYES_NO | wxCANCEL | wxICON_QUESTION);
    // With a file open the edits can go back into it, as File > Save does.
    const bool overFile = !session_->Path().empty() && session_->Savable();
    if (overFile) {
        box.SetMessageDialogStyle(box.GetMessageDialogStyle() | wxHELP);
        box.SetHelpLabel(Tr("Zapi&sz"));
    }
    box.SetYesNoCancelLabels(Tr("&Zapisz jako..."), Tr("&Porzuć zmiany"),
                             Tr("&Anuluj"));
    const int answer = box.ShowModal();
    FocusPanel();
    if (answer == wxID_HELP) return SaveOver();
    if (answer == wxID_YES) return SaveAs();
    return answer == wxID_NO;
}

void EditorFrame::OnOpen(wxCommandEvent&) {
    if (!MayDropEdits("Zapisać je przed otwarciem innego pliku?")) return;
    // The folder of the file last opened or saved: the open one's, else the one kept between runs.
    wxString folder = settings_.LastFolder();
    if (session_ && !session_->Path().empty()) {
        wxFileName open(NameText(session_->Path()));
        open.MakeAbsolute();
        folder = open.GetPath();
    }
    wxString path = wxFileSelector(Tr("Choose a file to open"), folder, wxEmptyString, wxEmptyString,
                                   Tr(kWildcard), wxFD_OPEN);
    FocusPanel();
    if (path.empty()) return;
    settings_.SetLastFolder(wxFileName(path).GetPath());
    OpenPath(NameBytes(path));
}

void EditorFrame::OpenPath(const std::string& path) {
    if (!session_) return;
    if (OpenPlain(path)) OfferRecoveryOf(path);
    FocusPanel();
}

static_assert(ID_RECENT_LAST - ID_RECENT_FIRST + 1 == Settings::kRecentFiles);

void EditorFrame::OnRecent(wxCommandEvent& event) {
    wxFileHistory& recent = settings_.Recent();
    const size_t index = size_t(event.GetId() - ID_RECENT_FIRST);
    if (index >= recent.GetCount()) return;
    const wxString path = recent.GetHistoryFile(index);
    if (!wxFileName::Exists(path)) {
        recent.RemoveFileFromHistory(index);
        SaveSettings();
        wxMessageBox(wxString::Format(Tr("Pliku %s już nie ma; usunięto go z listy."),
                                      wxString::FromUTF8(ShortenLines(path.utf8_string()))),
                     Tr("Ostatnie pliki"), wxOK | wxICON_WARNING, this);
        FocusPanel();
        return;
    }
    if (!MayDropEdits("Zapisać je przed otwarciem innego pliku?")) return;
    OpenPath(NameBytes(path));
}

void EditorFrame::KeepRecent(const std::string& path) {
    wxFileName file(NameText(path));
    file.MakeAbsolute();  // a name given on the command line is relative to where the editor started
    settings_.Recent().AddFileToHistory(file.GetFullPath());
    SaveSettings();
}

void EditorFrame::LoadSettings() {
    settings_.Load();
    overview_->Show(settings_.Overview());
    GetMenuBar()->Check(ID_OVERVIEW, settings_.Overview());
    ZoomTo(settings_.Zoom());
}

void EditorFrame::ApplyKeptSize() {
    const wxSize kept = settings_.WindowSize();
    if (kept.x > 0 && kept.y > 0) {
        const wxSize least = GetMinClientSize();
        const int display = wxDisplay::GetFromWindow(this);
        const wxRect work = wxDisplay(display == wxNOT_FOUND ? 0 : unsigned(display)).GetClientArea();
        // A size kept on a larger screen is held to this one's work area.
        SetClientSize(wxSize(std::clamp(kept.x, least.x, std::max(least.x, work.width)),
                             std::clamp(kept.y, least.y, std::max(least.y, work.height))));
    }
    if (settings_.Maximized()) Maximize(true);
}

void EditorFrame::SaveSettings() {
    settings_.SetZoom(panel->Zoom());
    settings_.SetMaximized(IsMaximized());
    // The size kept is the window's own, not the screen's it was maximized to.
    if (!IsMaximized() && !IsIconized()) settings_.SetWindowSize(GetClientSize());
    if (session_) settings_.SetGrid(session_->Grid());
    settings_.SetOverview(overview_->IsShown());
    settings_.Save();
}

void EditorFrame::OnSave(wxCommandEvent&) { SaveOver(); }

bool EditorFrame::SaveOver() {
    if (!session_) return false;
    // Another program wrote the file since: it is replaced only when the user says so.
    EditorSession::SaveOver over = EditorSession::SaveOver::Unchanged;
    if (session_->Savable() && session_->ChangedOnDisk()) {
        const ChangedFileAnswer answer = AskAboutChangedFile(this, session_->Path());
        if (answer == ChangedFileAnswer::SaveAs) return SaveAs();
        if (answer == ChangedFileAnswer::Cancel) {
            FocusPanel();
            return false;
        }
        over = EditorSession::SaveOver::Changed;
    }
    const std::string path = session_->Path();
    BeforeSave(path);
    const bool saved = session_->Save(over);
    if (saved) {
        KeepRecent(session_->Path());
        AfterSave(path);
    }
    FocusPanel();
    return saved;
}

void EditorFrame::OnSaveAs(wxCommandEvent&) { SaveAs(); }

bool EditorFrame::SaveAs() {
    if (!session_ || !session_->Savable()) return false;
    // In the open file's folder, with its name: never a pattern that Return would take as a name.
    wxFileName open(NameText(session_->Path()));
    // A name given on the command line is relative to where the editor started; a dialog given
    // no folder starts elsewhere (Windows: the last folder any program used).
    if (!session_->Path().empty()) open.MakeAbsolute();
    const wxString folder = session_->Path().empty() ? settings_.LastFolder() : open.GetPath();
    // The toolkit asks before a file the dialog names is replaced.
    wxString path = wxFileSelector(Tr("Save As"), folder, open.GetFullName(), wxEmptyString, Tr(kWildcard),
                                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    FocusPanel();
    if (path.empty()) return false;
    settings_.SetLastFolder(wxFileName(path).GetPath());
    if (NameHasWildcard(NameBytes(path))) {
        wxMessageBox(Tr(kWildcardNameText), Tr(kWildcardNameCaption),
                     wxOK | wxICON_WARNING, this);
        FocusPanel();
        return false;
    }
    bool replacesOther = false;
    const std::string target = SaveAsPath(NameBytes(path), replacesOther);
    if (replacesOther) {
        // The dialog asked about the name typed, not about the file ".nes" leads to.
        const wxString name = wxString::FromUTF8(ShortenLines(wxFileName(NameText(target)).GetFullName().utf8_string()));
        wxMessageDialog box(this, wxString::Format(Tr("Plik %s już istnieje.\n\nZastąpić go?"), name),
                            Tr("Plik już istnieje"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        box.SetYesNoLabels(Tr("&Zastąp"), Tr("&Anuluj"));
        const int answer = box.ShowModal();
        FocusPanel();
        if (answer != wxID_YES) return false;
    }
    BeforeSave(target);
    const bool saved = session_->SaveAs(target);
    if (saved) {
        KeepRecent(session_->Path());
        AfterSave(target);
    }
    FocusPanel();
    return saved;
}

void EditorFrame::OnQuit(wxCommandEvent&) { Close(false); }

void EditorFrame::OnClose(wxCloseEvent& event) {
    // A forced close (the desktop session ending) asks nothing.
    if (event.CanVeto() && !MayDropEdits("Zapisać je przed wyjściem?")) {
        event.Veto();
        return;
    }
    // Edits the user dropped go with their journal; a forced close keeps it for the next start.
    if (event.CanVeto() || (session_ && !session_->HasUnsavedEdits())) FinishRecovery();
    SaveSettings();
    Destroy();
}

void EditorFrame::OnGoToLevel(wxCommandEvent&) {
    if (!session_ || !session_->Usable()) return;
    wxString text = wxString::Format("%d", session_->Level());
    for (;;) {
        wxTextEntryDialog ask(this, Tr("Numer planszy (0-49, bez 16):"),
                              Tr("Idź do planszy"), text);
        const int answer = ask.ShowModal();
        FocusPanel();
        if (answer != wxID_OK) return;
        text = ask.GetValue().Trim().Trim(false);
        long n = -1;
        if (text.ToLong(&n) && IsReachableLevel(int(n))) {
            if (n != session_->Level()) session_->ShowLevel(int(n));
            return;
        }
        const char* why = n == 16 ? "Planszy 16 nie ma w grze: klawisze ją pomijają."
                                  : "Nie ma takiej planszy. Podaj liczbę od 0 do 49.";
        wxMessageBox(Tr(why), Tr("Idź do planszy"), wxOK | wxICON_WARNING, this);
    }
}

void EditorFrame::ShowState() {
    if (!session_) return;
    // Undo and Redo are enabled here rather than by update-UI events, which wx would send to every
    // menu item and window on each idle call. Disabled items also stop their shortcuts.
    const auto enable = [this](int id, bool can, std::optional<bool>& shown) {
        if (shown == can) return;
        shown = can;
        GetMenuBar()->Enable(id, can);
    };
    enable(ID_UNDO, session_->CanUndo(), undoEnabled_);
    enable(ID_REDO, session_->CanRedo(), redoEnabled_);
    // The items name the step they would take back or make again.
    const auto name = [this](int id, const std::string& step, std::string& shown) {
        if (step == shown) return;
        shown = step;
        const wxString label = StepItemLabel(id == ID_UNDO, step);
        GetMenuBar()->SetLabel(id, label);
        ReportText("item", label);
    };
    name(ID_UNDO, session_->UndoName(), undoName_);
    name(ID_REDO, session_->RedoName(), redoName_);
    // Set only when they change: a notice comes with every move of the pointer.
    if (std::string title = WindowTitle(kProgramTitle, session_->Path(), session_->HasUnsavedEdits()); title != title_) {
        title_ = std::move(title);
        SetTitle(ShownText(title_));
    }
    // The tool chosen with a key shows in the menu and the tool bar too.
    if (const int tool = int(session_->CurrentTool()); toolShown_ != tool) {
        toolShown_ = tool;
        GetMenuBar()->Check(ID_TOOL_SELECT + tool, true);
    }
    if (const bool grid = session_->Grid(); gridShown_ != grid) {
        gridShown_ = grid;
        GetMenuBar()->Check(ID_GRID, grid);
    }
    tools_->ShowState(int(session_->CurrentTool()), session_->Grid());
    EditorSession::StatusFields fields = session_->Status();
    // Without a notice the place has the notice's room too.
    if (const int notice = fields.notice.empty() ? 0 : -1; notice != widths_[3]) {
        widths_[3] = notice;
        ShowStatusFields(*this, widths_, notice != 0);
        status_[3].clear();  // the fields from the notice's on were emptied
        status_[4].clear();
    }
    std::string* texts[5] = {&fields.level, &fields.tool, &fields.place, &fields.notice, &fields.unsaved};
    for (int i = 0; i < 5; ++i) {
        if (*texts[i] == status_[i]) continue;
        status_[i] = std::move(*texts[i]);
        if (const int field = StatusField(i, widths_[3] != 0); field >= 0) {
            const wxString text = i == 3 ? wxGetTranslation(ShownText(status_[i])) : ShownText(status_[i]);
            SetStatusText(text, field);
            ReportText("status", text);
        }
    }
}

void EditorFrame::OnTool(wxCommandEvent& event) {
    if (session_) session_->SetTool(Tool(event.GetId() - ID_TOOL_SELECT));
    FocusPanel();
}

void EditorFrame::OnGrid(wxCommandEvent&) {
    if (session_) session_->SetGrid(!session_->Grid());
    FocusPanel();
}

// The block goes to the system clipboard as text, so another editor's window can paste it.
void EditorFrame::OnCopy(wxCommandEvent&) {
    if (!session_) return;
    const std::string text = session_->Copy();
    if (text.empty()) return;
    wxClipboardLocker locked;
    if (!locked) return;
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));  // the clipboard owns it
    wxTheClipboard->Flush();  // the block stays on the clipboard after the editor ends
    NoteClipboardTaken();
}

void EditorFrame::OnPaste(wxCommandEvent&) {
    if (!session_ || !session_->Usable()) return;
    // No block is longer than this, so no more is read: a huge text cannot hold up the window.
    std::string text;
    const ClipboardRead read = ReadClipboardText(kMaxBlockTextSize, text);
    if (read == ClipboardRead::NoAnswer) {
        session_->SetNotice(std::string(kClipboardNoAnswerText));
        return;
    }
    if (read == ClipboardRead::ByWx) {
        wxTextDataObject data;
        {
            wxClipboardLocker locked;
            if (!!locked && wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) wxTheClipboard->GetData(data);
        }
        const wxString got = data.GetText();  // the buffer may point into it
        const wxScopedCharBuffer utf8 = got.utf8_str();
        text.assign(utf8.data(), utf8.length());  // all of it: a NUL inside is the block's to refuse
    }
    session_->Paste(text);
}

void EditorFrame::OnReplace(wxCommandEvent&) {
    if (session_) session_->ReplaceSquare();
}

void EditorFrame::OnDefinitionDialog(wxCommandEvent& event) {
    if (!session_ || !session_->Usable()) return;
    if (event.GetId() == ID_SQUARE) RunSquareDialog(this, *session_);
    if (event.GetId() == ID_PALETTE) RunPaletteDialog(this, *session_);
    if (event.GetId() == ID_FIND_USES) RunUsesDialog(this, *session_);
    FocusPanel();
}

void EditorFrame::OnZoom(wxCommandEvent& event) {
    const int zoom = event.GetId() == ID_ZOOM_ACTUAL ? 1 : panel->Zoom() + (event.GetId() == ID_ZOOM_IN ? 1 : -1);
    ZoomTo(zoom);
    FocusPanel();
}

void EditorFrame::ZoomTo(int zoom) {
    panel->SetZoom(zoom);
    overview_->SetZoom(panel->Zoom());
    FitToPicture();
}

void EditorFrame::OnOverview(wxCommandEvent&) {
    overview_->Show(!overview_->IsShown());
    GetMenuBar()->Check(ID_OVERVIEW, overview_->IsShown());
    FitToPicture();
    FocusPanel();
}

void EditorFrame::FitToPicture() {
    // The smallest window is the picture at 1x; zoomed, the window grows or shrinks with what it
    // shows, but never past the screen's work area: what does not fit there scrolls in its view.
    const int zoom = panel->Zoom();
    panel->SetMinSize(wxSize(kScreenWidth * zoom, kScreenHeight * zoom));
    wxSize wanted = GetSizer()->CalcMin();
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect work = wxDisplay(display == wxNOT_FOUND ? 0 : unsigned(display)).GetClientArea();
    const wxSize decorations = GetSize() - GetClientSize();
    const wxSize room(work.width - decorations.x, work.height - decorations.y);
    const wxSize excess(std::max(0, wanted.x - room.x), std::max(0, wanted.y - room.y));
    if (excess.x > 0 || excess.y > 0) {
        panel->SetMinSize(wxSize(std::max(kScreenWidth, kScreenWidth * zoom - excess.x),
                                 std::max(kScreenHeight, kScreenHeight * zoom - excess.y)));
        wanted = GetSizer()->CalcMin();
    }
    SetMinClientSize(StartClientSize());
    // Room the user gave the window beyond what it needed stays through a zoom or the overview.
    const wxSize client = GetClientSize();
    const wxSize extra = fitted_.x > 0 ? wxSize(std::max(0, client.x - fitted_.x), std::max(0, client.y - fitted_.y))
                                       : wxSize(0, 0);
    fitted_ = wanted;
    if (!IsMaximized()) {
        SetClientSize(wxSize(std::min(wanted.x + extra.x, std::max(wanted.x, room.x)),
                             std::min(wanted.y + extra.y, std::max(wanted.y, room.y))));
    }
    Layout();
}

wxSize EditorFrame::StartClientSize() const {
    // The picture at 1x with the tool strip, and the overview when it is shown.
    wxSize size(kScreenWidth, kScreenHeight + tools_->GetMinSize().y);
    if (overview_->IsShown()) size.y += overview_->GetMinSize().y;
    return size;
}

void EditorFrame::OnUndo(wxCommandEvent&) {
    if (session_) session_->Undo();
}

void EditorFrame::OnRedo(wxCommandEvent&) {
    if (session_) session_->Redo();
}

void EditorFrame::OnHelp(wxCommandEvent&) {
    ShowHelpDialog(this, [](const wxString& line) { ReportText("help", line); });
    FocusPanel();
}

void EditorFrame::OnAbout(wxCommandEvent&) {
    // The build's version and the address its makers read reports at (TAMLO_HOMEPAGE).
    const wxString text = wxString::Format(Tr("TamloEdit\n"
                                              "version %s, by the TamloEdit developers\n"
                                              "2006\n"
                                              "\n"
                                              "Wszelkie błędy, etc. zgłaszać na:\n"
                                              "%s"),
                                           TAMLO_VERSION, wxString::FromUTF8(TAMLO_HOMEPAGE));
    ReportText("about", text);
    wxMessageBox(text, Tr("about TamloEdit"), wxOK | wxICON_INFORMATION);
    FocusPanel();
}

void EditorFrame::OnPlay(wxCommandEvent& event) {
    if (!session_ || !session_->Usable()) return;
    const int from = event.GetId() == ID_PLAY_FROM_LEVEL ? session_->Level() : 0;
    // Through the session's message box, which also writes it to standard error.
    const bool started = emulators_.Play(
        *session_, settings_.EmulatorCommand(),
        [this](const std::string& text) {
            if (session_) session_->document().cart.ShowMessageBox("Error", text.c_str());
            FocusPanel();
        },
        from);
    if (started) session_->SetNotice(PlayNotice(from));
    FocusPanel();
}

void EditorFrame::OnPreferences(wxCommandEvent&) {
    wxString command = settings_.EmulatorCommand();
    wxString language = settings_.Language();
    const bool changed = RunPreferencesDialog(this, command, language);
    FocusPanel();
    if (!changed) return;
    settings_.SetEmulatorCommand(command);
    settings_.SetLanguage(language);
    SaveSettings();
}

void EditorFrame::OnLevelMap(wxCommandEvent& event) {
#ifdef TAMLO_LEVEL_MAPS
    if (!session_) return;
    const wxString folder = event.GetId() == ID_EXPORT_LEVEL
                                ? ExportLevelFromMenu(this, *session_, settings_.LastFolder())
                                : ImportLevelFromMenu(this, *session_, settings_.LastFolder());
    if (!folder.empty()) settings_.SetLastFolder(folder);
    FocusPanel();
#else
    (void)event;
#endif
}
