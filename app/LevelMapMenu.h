// File > Eksportuj poziom... and File > Importuj poziom...: the level shown as a Tiled map, and a
// map back into the cartridge as one undo step. The work is the core's (editor/LevelTransfer.h);
// here are the dialogs and the messages.
#pragma once

#include <wx/string.h>

class EditorSession;
class wxWindow;

// Each returns the folder the user chose the file in, or empty when cancelled.
wxString ExportLevelFromMenu(wxWindow* parent, EditorSession& session, const wxString& folder);
wxString ImportLevelFromMenu(wxWindow* parent, EditorSession& session, const wxString& folder);
