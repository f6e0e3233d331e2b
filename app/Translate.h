// The window's texts in the user's language (the catalogs in po/). The source texts are today's
// texts in UTF-8, so without a catalog, as under the C locale, they show as written.
#pragma once

#include <wx/string.h>
#include <wx/translation.h>

#include <string>

inline wxString Tr(const char* utf8) { return wxGetTranslation(wxString::FromUTF8(utf8)); }
inline wxString Tr(const std::string& utf8) { return Tr(utf8.c_str()); }
