// The question File > Save asks when another program changed the file since the editor last read
// or wrote it.
#pragma once

#include <string>

class wxWindow;

enum class ChangedFileAnswer { Replace, SaveAs, Cancel };

// "Plik zmieniony na dysku": Zastąp, Zapisz jako... or Anuluj (the default, also Escape).
ChangedFileAnswer AskAboutChangedFile(wxWindow* parent, const std::string& path);
