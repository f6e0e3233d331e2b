// A gettext catalog (.po) read as the window's translations: msgid to msgstr, for tests that show
// the editor's texts in a language or compare them with the manual page.
#pragma once

#include <map>
#include <string>

// Entries with an empty msgstr (untranslated) are left out; a file that cannot be read gives none.
std::map<std::string, std::string> ReadCatalog(const std::string& path);
