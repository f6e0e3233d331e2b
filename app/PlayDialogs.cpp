/*
 * Starts the cartridge in an emulator and follows it from timer ticks, and runs the dialog that
 * edits the emulator command and the interface language. Play hands the work to player_ and sets
 * the timer going; Notify then polls player_ on each tick, passes its messages to the stored
 * report_ and stops the timer once nothing is watched. An empty command stands for the default
 * throughout: EmulatorCommandOrDefault resolves it at play time, and the dialog turns the default
 * text back into an empty string.
 */
#include "app/PlayDialogs.h"
#include "app/Translate.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <vector>

namespace {

// FromUTF8 gives an empty string when the bytes are not valid UTF-8.
wxString Text(const std::string& utf8) { return wxString::FromUTF8(utf8); }

// Often enough that a failed start is told at once, and a cost of nothing between.
constexpr int kPollMilliseconds = 250;

}  // namespace

std::string EmulatorCommandOrDefault(const wxString& kept) {
    // Only a truly empty string selects the default; blanks alone would count as a command, which
    // is why the dialog trims before it stores.
    const std::string command(kept.utf8_str());
    return command.empty() ? DefaultEmulatorCommand(EmulatorSearchPath()) : command;
}

bool EmulatorRunner::Play(const EditorSession& session, const wxString& command, Report report, int startLevel) {
    // Stored before the start, since both an immediate error and the later ticks report through
    // it; a new Play also redirects messages about emulators already watched.
    report_ = std::move(report);
    std::string error;
    if (player_.Play(session, EmulatorCommandOrDefault(command), EmulatorPlayer::Clock::now(), error, startLevel)) {
        // Starting a running timer would restart its interval, so a second Play leaves the current
        // ticks alone.
        if (!IsRunning()) Start(kPollMilliseconds);
        return true;
    }
    if (!error.empty()) report_(error);
    return false;
}

void EmulatorRunner::Notify() {
    const std::vector<std::string> messages = player_.Poll(EmulatorPlayer::Clock::now());
    // Asked after Poll, and before the reports: a report may open a modal box, whose event loop
    // keeps delivering ticks while the timer runs.
    if (!player_.Watching()) Stop();
    for (const std::string& text : messages) report_(text);
}

bool RunPreferencesDialog(wxWindow* parent, wxString& command, wxString& language) {
    const std::string fallback = DefaultEmulatorCommand(EmulatorSearchPath());
    wxDialog box(parent, wxID_ANY, Tr("Preferencje"));
    auto* column = new wxBoxSizer(wxVERTICAL);  // the dialog's sizer and children: owned by the dialog
    column->Add(new wxStaticText(&box, wxID_ANY, Tr("Polecenie emulatora (%f to plik z planszami):")), 0,
                wxLEFT | wxRIGHT | wxTOP, 12);
    // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and the handler bound
    // below would not run.
    auto* field = new wxTextCtrl(&box, wxID_ANY, command.empty() ? Text(fallback) : command, wxDefaultPosition,
                                 wxSize(440, -1), wxTE_PROCESS_ENTER);
    column->Add(field, 0, wxEXPAND | wxALL, 12);
    column->Add(new wxStaticText(&box, wxID_ANY, wxString::Format(Tr("Puste pole: polecenie domyślne, %s."), Text(fallback))), 0,
                wxLEFT | wxRIGHT, 12);
    // The command runs without a shell; one started by the user (sh -c) splits an unquoted %f.
    column->Add(new wxStaticText(&box, wxID_ANY, Tr(kShellQuoteWarning)), 0, wxLEFT | wxRIGHT | wxTOP, 12);
    // The catalogs are read once, at the start: the change waits for the next one.
    static const char* const kLanguages[] = {"", "pl", "en"};
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(&box, wxID_ANY, Tr("Język:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    // The order must match kLanguages, as the selected index is used in both: index 2 shows
    // "English" and stores "en".
    const wxString names[] = {Tr("Automatyczny"), "Polski", "English"};
    auto* languages = new wxChoice(&box, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, names);
    languages->SetSelection(language == "pl" ? 1 : language == "en" ? 2 : 0);
    row->Add(languages, 0);
    column->Add(row, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    column->Add(new wxStaticText(&box, wxID_ANY, Tr("Język zmieni się przy następnym uruchomieniu edytora.")), 0,
                wxLEFT | wxRIGHT | wxTOP, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(&box, wxID_OK, "OK"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(&box, wxID_CANCEL, Tr("Anuluj")), 0);
    column->Add(buttons, 0, wxEXPAND | wxALL, 12);
    box.SetSizerAndFit(column);
    box.SetDefaultItem(box.FindWindow(wxID_OK));
    // Return in the field is OK, as in the other dialogs.
    field->Bind(wxEVT_TEXT_ENTER, [&box](wxCommandEvent&) { box.EndModal(wxID_OK); });
    field->SetFocus();
    field->SelectAll();
    // The same box is shown again after a rejected command, so the typed text and chosen language
    // survive; the caller's strings are written only on acceptance.
    for (;;) {
        if (box.ShowModal() != wxID_OK) return false;
        wxString typed = field->GetValue();
        typed.Trim().Trim(false);
        const std::string text(typed.utf8_str());
        std::vector<std::string> args;
        std::string error;
        // A trial parse with a made-up file name; the arguments are dropped and only success or
        // the error text matters.
        if (text.empty() || EmulatorArguments(text, "x.nes", args, error)) {
            // Keeping the default as empty means a default that changes later is picked up, rather
            // than today's text being frozen.
            command = text == fallback ? wxString() : typed;
            // GetSelection is -1 when nothing is selected; max turns that into 0, the automatic
            // language.
            language = kLanguages[std::max(0, languages->GetSelection())];
            return true;
        }
        wxMessageBox(Text(error), Tr("Preferencje"), wxOK | wxICON_WARNING, &box);
        field->SetFocus();
    }
}
