// Help (F1): every menu item, key and mouse action of the help table, in the window's language.
#pragma once

#include <functional>

#include <wx/string.h>

class wxWindow;

// `report` gets each line as shown ("Ctrl+O | File > Open: ..."), for the language test.
void ShowHelpDialog(wxWindow* parent, const std::function<void(const wxString&)>& report);
