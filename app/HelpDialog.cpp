/*
 * Fills a two-column list from the help table, sizes the dialog to it and shows it modally. The
 * caller's report function gets each line while the list is filled, so it has them all before the
 * dialog opens.
 */
#include "app/HelpDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "app/Translate.h"
#include "editor/HelpTable.h"

void ShowHelpDialog(wxWindow* parent, const std::function<void(const wxString&)>& report) {
    wxDialog dialog(parent, wxID_ANY, Tr("Help"), wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // Two columns, each section's title in bold on a row of its own.
    auto* list = new wxListCtrl(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_SINGLE_SEL);  // owned by the dialog
    list->AppendColumn(Tr("Klawisze i mysz"));
    list->AppendColumn(Tr("Działanie"));
    wxFont bold = list->GetFont();
    bold.MakeBold();
#ifdef TAMLO_LEVEL_MAPS
    // The build decides whether the help table is asked for the level map rows, so the help
    // matches the commands built in.
    const bool levelMaps = true;
#else
    const bool levelMaps = false;
#endif
    // Index of the next row to insert. A first section with two lines takes rows 0 to 2; the next
    // gets a blank row 3 and its title at 4.
    long row = 0;
    for (const HelpSection& section : HelpSections(levelMaps)) {
        if (row > 0) list->InsertItem(row++, wxEmptyString);
        list->InsertItem(row, wxString::FromUTF8(section.title));
        list->SetItemFont(row++, bold);
        for (const HelpRow& line : section.rows) {
            const wxString input = wxString::FromUTF8(line.input), text = wxString::FromUTF8(line.text);
            list->InsertItem(row, input);
            list->SetItem(row++, 1, text);
            report(input + " | " + text);
        }
    }
    // Autosizing measures the rows present, so it must follow the filling; the dialog's width is
    // then taken from the result.
    list->SetColumnWidth(0, wxLIST_AUTOSIZE);
    list->SetColumnWidth(1, wxLIST_AUTOSIZE);
    auto* column = new wxBoxSizer(wxVERTICAL);  // owned by the dialog once set
    column->Add(list, 1, wxEXPAND | wxALL, 8);
    column->Add(dialog.CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    dialog.SetSizer(column);
    // As wide as the longest line, within the screen; Return and Escape close it.
    const int width = list->GetColumnWidth(0) + list->GetColumnWidth(1) + 48;
    const int screenWidth = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    const int screenHeight = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    // On a 1000 by 700 screen the width stops at 900 and the height is 560, not 640.
    dialog.SetSize(std::min(width, screenWidth * 9 / 10), std::min(640, screenHeight * 8 / 10));
    // OK is the sole button, so Escape has to be mapped to it.
    dialog.SetEscapeId(wxID_OK);
    if (wxWindow* ok = dialog.FindWindow(wxID_OK)) ok->SetFocus();
    dialog.CentreOnParent();
    dialog.ShowModal();
}
