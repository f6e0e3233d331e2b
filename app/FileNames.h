// File names between wx and the editor, which keeps them as bytes: the system's own on Linux,
// UTF-8 on Windows (whose W calls the core makes with them).
#pragma once

#include <string>
#include <wx/string.h>

#include "rom/Utf8Names.h"

inline std::string NameBytes(const wxString& name) {
#ifdef __WXMSW__
    return std::string(name.utf8_str());
#else
    return std::string(name.fn_str());
#endif
}

inline wxString NameText(const std::string& name) {
#ifdef __WXMSW__
    return wxString::FromUTF8(name);
#else
    return wxString(name.c_str(), wxConvFile);
#endif
}

// A text for the window that may hold a file's name in any bytes (a title, a notice): shown with
// the bytes that are no UTF-8 as escapes, never as an empty text.
inline wxString ShownText(const std::string& text) { return wxString::FromUTF8(ReadableText(text)); }
