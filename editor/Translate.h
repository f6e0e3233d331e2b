// The editor's fixed texts (status bar, notices) in the user's language. The window sets the
// translator; without one, as in the tools and tests, the texts stay as written.
#pragma once

#include <functional>
#include <string>

using Translator = std::function<std::string(const char*)>;
void SetTranslator(Translator translator);
std::string Localized(const char* text);
