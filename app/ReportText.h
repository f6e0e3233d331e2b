// With TAMLO_REPORT_TEXTS set, the menus' labels, the status texts, Help's lines, About's text and
// the tile chooser's tips also go to standard error: the window tests read them there, as GTK's
// menus, status bar and tips give no text to X.
#pragma once

#include <cstdio>
#include <cstdlib>

#include <wx/string.h>

inline void ReportText(const char* what, const wxString& text) {
    static const bool report = std::getenv("TAMLO_REPORT_TEXTS") != nullptr;
    if (report) std::fprintf(stderr, "%s: %s\n", what, text.utf8_str().data());
}
