/*
 * Asks, in a modal box, what to do about a file changed on disk, and turns its three relabelled
 * buttons into the answer.
 */
#include "app/FileQuestions.h"
#include "app/Translate.h"

#include <wx/msgdlg.h>

#include "app/FileNames.h"
#include "editor/Editor.h"

ChangedFileAnswer AskAboutChangedFile(wxWindow* parent, const std::string& path) {
#ifdef __WXMSW__
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.find_last_of('/');
#endif
    // With no separator the whole path is the name; "/gry/a.gb" has its last slash at 5 and gives
    // "a.gb".
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    wxMessageDialog box(parent, wxString::FromUTF8(ShortenLines(ReadableText(ChangedOnDiskQuestion(name)))),
                        wxString::FromUTF8(kChangedOnDiskCaption),
                        wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING);
    box.SetYesNoCancelLabels(Tr("&Zastąp"), Tr("Zapisz &jako..."),
                             Tr("&Anuluj"));
    switch (box.ShowModal()) {
    case wxID_YES: return ChangedFileAnswer::Replace;
    case wxID_NO: return ChangedFileAnswer::SaveAs;
    // Cancel and any result other than Yes or No count as Cancel, so nothing is replaced without a
    // clear choice.
    default: return ChangedFileAnswer::Cancel;
    }
}
