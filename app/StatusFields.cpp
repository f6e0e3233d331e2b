/*
 * Resizes the status bar and maps texts to fields, both by the same withNotice flag.
 */
#include "app/StatusFields.h"

#include <wx/frame.h>
#include <wx/statusbr.h>

void ShowStatusFields(wxFrame& frame, const int widths[5], bool withNotice) {
    wxStatusBar* bar = frame.GetStatusBar();
    if (!bar) return;
    const int count = withNotice ? 5 : 4;
    int shown[5] = {widths[0], widths[1], -1, -1, -1};
    // Without a notice count is 4, so widths[4] goes to shown[3], replacing its -1.
    shown[count - 1] = widths[4];
    bar->SetFieldsCount(count, shown);
    for (int i = 3; i < count; ++i) bar->SetStatusText(wxString(), i);
}

int StatusField(int text, bool withNotice) {
    if (text < 3) return text;
    if (text == 3) return withNotice ? 3 : -1;
    return withNotice ? 4 : 3;
}
