// The status bar's fields: the level, the tool, the place, the last command's notice and the
// unsaved mark. The notice's field is there only while there is a notice; the place then has its
// room too. (A field sized 0 would ask GTK to draw a rectangle of negative width.)
#pragma once

class wxFrame;

// Gives the frame's status bar its fields: `widths` holds the five texts' widths (the notice's
// ignored), and the fields from the notice's on are left empty.
void ShowStatusFields(wxFrame& frame, const int widths[5], bool withNotice);
// The field that shows text `text` (0-4), or -1 for a notice without a field.
int StatusField(int text, bool withNotice);
