// The main window's side of recovery: the journal driven from the document's steps, its edits
// offered back at start-up and on Open, and File > History...
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/EditorFrame.h"
#include "app/Translate.h"
#include "app/FileNames.h"
#include "editor/EditorSession.h"
#include "editor/Recovery.h"
#include "rom/BpsPatch.h"
#include "rom/FileIo.h"

namespace {

// A cartridge file is read whole to compare it with a journal or keep it as a version.
constexpr size_t kReadLimit = size_t(16) << 20;
// Kept untranslated here; each use passes it through Tr, so the caption follows the window's
// language.
const char* const kRecoveryCaption = "Odzyskiwanie zmian";

wxString Text(const std::string& text) { return ShownText(text); }

// Joins the level numbers for one line of the history list: {3, 7} gives "3, 7", and an empty list
// gives "-" so that the field is not blank.
std::string LevelList(const std::vector<int>& levels) {
    if (levels.empty()) return "-";
    std::string text;
    for (int level : levels) text += (text.empty() ? "" : ", ") + std::to_string(level);
    return text;
}

}  // namespace

// Defined here and not in the header, because destroying the unique_ptr needs the full
// RecoveryJournal type, which the header only forward-declares.
EditorFrame::~EditorFrame() = default;

// Sets up the journal, its flush timer and the step listener for the session's document. The old
// listener goes before the old journal, and without a session both stay empty, which is why the
// other recovery methods test recovery_ first.
void EditorFrame::StartRecovery() {
    recoverySteps_.Reset();
    recovery_.reset();
    if (!session_) return;
    recovery_ = std::make_unique<RecoveryJournal>(StateFolder());
    recovery_->Attach(session_->document());
    syncTimer_.SetOwner(this);
    Bind(wxEVT_TIMER, &EditorFrame::OnSyncTimer, this, syncTimer_.GetId());
    // Heard after the journal's own listener, which has appended the step by then.
    recoverySteps_ = session_->document().Listen([this](const DocumentNotice& notice) {
        if (notice.kind != DocumentNotice::Kind::Steps || !recovery_) return;
        // A running timer is left alone, not restarted, so steady editing cannot keep putting the
        // flush off: steps at 0, 300 and 900 ms share the one at about 1000 ms.
        if (recovery_->NeedsSync() && !syncTimer_.IsRunning()) syncTimer_.StartOnce(1000);
        // The warning is a modal box, so it waits until the document has finished sending this
        // notice; opened here, it would run an event loop in the middle of an edit.
        if (recovery_->Off()) CallAfter([this] { ShowRecoveryWarning(); });
    });
}

void EditorFrame::OnSyncTimer(wxTimerEvent&) {
    if (!recovery_) return;
    // Sync can fail as well, so a warning is looked for right after it and not at the next step.
    recovery_->Sync();
    ShowRecoveryWarning();
}

void EditorFrame::ShowRecoveryWarning() {
    if (!recovery_) return;
    // Several calls may be queued for one failure; a call that finds no text to show ends without
    // a box.
    const std::string why = recovery_->TakeWarning();
    if (why.empty()) return;
    wxMessageBox(wxString::Format(Tr("Nie można zapisywać dziennika odzyskiwania:\n%s\n\nOdzyskiwanie niezapisanych zmian po awarii "
                                    "jest wyłączone; edytor działa dalej. Zapisuj zmiany częściej."),
                                 Text(why)),
                 Tr(kRecoveryCaption), wxOK | wxICON_WARNING, this);
    FocusPanel();
}

void EditorFrame::FinishRecovery() {
    if (recovery_) recovery_->Finish();
}

// Ends the current journal, opens the file and begins a journal for it. Callers must have settled
// the unsaved edits first, since the journal that holds them goes before the open is tried.
bool EditorFrame::OpenPlain(const std::string& path) {
    // The edits open until now were saved or dropped when the user was asked.
    FinishRecovery();
    session_->Open(path);
    // The session's path tells whether the open took. If it did not, the journal begins again with
    // an empty path and the file does not enter the recent list.
    if (session_->Path() != path) {
        if (recovery_) recovery_->Begin({});
        return false;
    }
    KeepRecent(path);
    if (recovery_) recovery_->Begin(path);
    return true;
}

void EditorFrame::OfferRecovery() {
    if (!recovery_ || !session_) return;
    recovery_->DropOldAside();
    // The edits check comes before each offer, so once a restored journal has left unsaved edits
    // in the document the loop ends, and the remaining journals stay where they are.
    for (const FoundJournal& journal : recovery_->Orphans()) {
        // Only into a document without edits of its own.
        if (session_->HasUnsavedEdits()) break;
        OfferJournal(journal);
    }
    FocusPanel();
}

void EditorFrame::OfferRecoveryOf(const std::string& path) {
    if (!recovery_ || !session_) return;
    // A journal set aside or left in place lets the next one be offered; a restored one ends the
    // loop, as the document then holds its edits.
    for (const FoundJournal& journal : recovery_->Orphans(path)) {
        if (OfferJournal(journal) == Offered::Restored) break;
    }
}

// Checks one journal against its file, asks the user and replays it. Restored means the edits are
// in the document and the journal is dropped; SetAside means they were refused or no longer fit;
// Left means the file could not be read or opened, and the journal is untouched.
EditorFrame::Offered EditorFrame::OfferJournal(const FoundJournal& journal) {
    const recovery::Header& header = journal.contents.header;
    const auto& records = journal.contents.records;
    const wxString caption = Tr(kRecoveryCaption);
    FileBytes bytes;
    std::string error;
    if (!ReadWholeFile(header.path, bytes, error, kReadLimit)) {
        wxMessageBox(wxString::Format(Tr("Niezapisane zmiany pliku %s są w dzienniku odzyskiwania, ale pliku nie można odczytać:\n"
                                         "%s\n\nDziennik zostaje na miejscu:\n%s"),
                                      Text(header.path), Text(error), Text(journal.file)),
                     caption, wxOK | wxICON_WARNING, this);
        return Offered::Left;
    }
    // The sizes are compared first, so the checksum is computed only when they match. A changed
    // file does not rule out a restore; it adds a paragraph to the question, and the Applies check
    // below decides.
    const bool changed = bytes.size() != header.fileSize || BpsCrc32(bytes.data(), bytes.size()) != header.fileCrc;
    // The check runs on a separate image, so the open document is untouched until the user agrees.
    RomImage rom;
    rom.AllocateBanks();
    rom.LoadCartridgeBytes(bytes.data(), bytes.size());
    std::string why;
    // Moves the journal away and reports it in one box after the caller's text, which must bring
    // its own spacing. An empty result means the move failed; the message then gives the reason
    // and the place where the journal still lies.
    const auto setAside = [&](const wxString& before) {
        std::string failed;
        const std::string aside = recovery_->SetAside(journal.file, failed);
        const wxString where = aside.empty()
                                   ? wxString::Format(Tr("Nie udało się go odłożyć (%s); zostaje w:\n%s"), Text(failed), Text(journal.file))
                                   : wxString::Format(Tr("Dziennik odłożono do:\n%s\nBędzie tam przechowywany przez 14 dni."), Text(aside));
        wxMessageBox(before + where, caption, wxOK | wxICON_INFORMATION, this);
    };
    if (!recovery::Applies(rom, records, &why)) {
        setAside(wxString::Format(Tr("Plik %s zmienił się od chwili, gdy zaczęto zapisywać jego niezapisane zmiany, "
                                     "i nie można ich już nanieść (%s)."),
                                  Text(header.path), Text(why)) +
                 "\n\n");
        return Offered::SetAside;
    }
    // Each paragraph translated whole, with its values put in.
    wxString question = wxString::Format(Tr("Edytor nie zakończył poprzednio pracy poprawnie. Liczba niezapisanych zmian pliku %s: "
                                            "%s, wprowadzonych do %s."),
                                         Text(header.path), std::to_string(records.size()), Text(LocalTimeText(journal.lastTime)));
    if (journal.contents.damagedTail) question += "\n\n" + Tr("Koniec dziennika jest uszkodzony; wrócą tylko zmiany sprzed uszkodzenia.");
    if (changed) {
        question += "\n\n" + Tr("Uwaga: plik zmienił się od chwili, gdy zaczęto zapisywać te zmiany. Każdy bajt, który zmieniają, "
                                 "ma jednak nadal wartość, jakiej oczekują, więc można je nanieść.");
    }
    question += "\n\n" + Tr("Przywrócić je? Wrócą jako niezapisane zmiany, które można cofnąć.");
    wxMessageDialog box(this, question, caption, wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION);
    box.SetYesNoLabels(Tr("&Przywróć"), Tr("&Odłóż"));
    const int answer = box.ShowModal();
    FocusPanel();
    // Any answer but Yes keeps the edits on disk: the journal is set aside, not deleted.
    if (answer != wxID_YES) {
        setAside(Tr("Zmiany nie zostały przywrócone.") + " ");
        return Offered::SetAside;
    }
    // The file is not opened again when the session already shows it without edits, as right after
    // File > Open. Otherwise OpenPlain replaces the document, and a failure there leaves the
    // journal for another time.
    const bool open = session_->Path() == header.path && !session_->HasUnsavedEdits();
    if (!open && !OpenPlain(header.path)) return Offered::Left;
    // The document now holds what the check above read; the steps go to its new journal too.
    if (!recovery::Applies(session_->document().cart.rom, records, &why)) return Offered::Left;
    recovery::Replay(session_->document(), records);
    // A negative level means none is shown, so there is nothing to bring up to date after the
    // replay.
    if (session_->Level() >= 0) session_->ShowLevel(session_->Level());
    // Dropped last, so the old journal still exists if a step before this one ends the restore.
    recovery_->Drop(journal.file);
    return Offered::Restored;
}

// Must run before the file is written, while the old bytes can still be read. An empty path or a
// failed read, such as for a file that does not exist yet, clears hadReplaced_, and AfterSave then
// keeps no version.
void EditorFrame::BeforeSave(const std::string& path) {
    replaced_.clear();
    FileBytes bytes;
    std::string error;
    hadReplaced_ = !path.empty() && ReadWholeFile(path, bytes, error, kReadLimit);
    if (hadReplaced_) replaced_.assign(bytes.begin(), bytes.end());
}

// Runs after a successful write: reads the new file back, hands old and new bytes to KeepVersion,
// then starts the journal afresh. A version that cannot be kept is reported on stderr alone, since
// the save itself has succeeded.
void EditorFrame::AfterSave(const std::string& path) {
    if (!recovery_) return;
    FileBytes bytes;
    std::string error;
    if (hadReplaced_ && ReadWholeFile(path, bytes, error, kReadLimit) && !recovery_->KeepVersion(path, replaced_, bytes, error))
        std::fprintf(stderr, "tamloedit: the replaced version was not kept: %s\n", error.c_str());
    // Cleared together with the flag, so these bytes cannot be kept a second time for a later
    // save.
    replaced_.clear();
    hadReplaced_ = false;
    // The file holds every edit now.
    recovery_->Finish();
    // The new journal belongs to the path just written, which Save As may have changed.
    recovery_->Begin(path);
}

// Lists the versions of the open file and brings the chosen one into the document as edits. Every
// way out after a dialog gives the focus back to the panel.
void EditorFrame::OnHistory(wxCommandEvent&) {
    if (!session_ || !recovery_) return;
    const std::string path = session_->Path();
    const wxString caption = Tr("Historia zapisów");
    if (path.empty() || !session_->Usable()) {
        wxMessageBox(Tr("Najpierw otwórz plik: historia zapisów należy do pliku."), caption,
                     wxOK | wxICON_INFORMATION, this);
        FocusPanel();
        return;
    }
    const std::vector<RecoveryJournal::Version> versions = recovery_->History(path);
    if (versions.empty()) {
        wxMessageBox(wxString::Format(Tr("Plik %s nie ma jeszcze historii zapisów: każdy zapis zachowa wersję, którą zastępuje."), Text(path)),
                     caption, wxOK | wxICON_INFORMATION, this);
        FocusPanel();
        return;
    }
    wxDialog dialog(this, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);  // wx child objects: owned by the dialog
    sizer->Add(new wxStaticText(&dialog, wxID_ANY, wxString::Format(Tr("Wersje pliku %s sprzed kolejnych zapisów:"), Text(path))), 0,
               wxALL, 8);
    wxArrayString lines;
    // Rows are added in the order of the versions, so a row's index is also the version's index,
    // as VersionBytes needs below.
    for (const RecoveryJournal::Version& v : versions) {
        lines.Add(wxString::Format(Tr("%s  plansze: %s  zmienione bajty: %s"), Text(LocalTimeText(v.time)), LevelList(v.levels),
                                   std::to_string(v.bytesChanged)));
    }
    auto* list = new wxListBox(&dialog, wxID_ANY, wxDefaultPosition, wxSize(520, 240), lines, wxLB_SINGLE);
    // Row 0 exists, because an empty history has returned above.
    list->SetSelection(0);
    sizer->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    if (auto* ok = dialog.FindWindow(wxID_OK)) ok->SetLabel(Tr("&Otwórz jako zmiany"));
    if (auto* cancel = dialog.FindWindow(wxID_CANCEL)) cancel->SetLabel(Tr("&Zamknij"));
    dialog.SetSizerAndFit(sizer);
    const int answer = dialog.ShowModal();
    FocusPanel();
    // The list can still be read here: the dialog lives on the stack and destroys its children
    // when the function ends. With nothing selected the index is -1.
    const int chosen = list->GetSelection();
    if (answer != wxID_OK || chosen < 0) return;
    FileBytes current;
    std::string error;
    std::vector<uint8_t> version;
    // The version is rebuilt with the file's bytes as they are on disk now, not the document's,
    // which may hold unsaved edits.
    if (!ReadWholeFile(path, current, error, kReadLimit) ||
        !recovery_->VersionBytes(path, current, size_t(chosen), version, error)) {
        wxMessageBox(wxString::Format(Tr("Nie udało się odtworzyć tej wersji:\n%s"), Text(error)), caption, wxOK | wxICON_ERROR, this);
        FocusPanel();
        return;
    }
    // One undoable step; nothing is written to a file.
    if (!BringBytesAsStep(session_->document(), version, session_->Level())) {
        wxMessageBox(Tr("Ta wersja nie jest kartridżem tego samego układu; nic nie zmieniono."), caption,
                     wxOK | wxICON_ERROR, this);
    } else {
        // The same level is shown again because the step may have changed its bytes.
        session_->ShowLevel(session_->Level());
    }
    FocusPanel();
}
