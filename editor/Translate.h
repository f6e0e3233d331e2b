// The editor's fixed texts (status bar, notices) in the user's language. The window sets the
// translator; without one, as in the tools and tests, the texts stay as written.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

using Translator = std::function<std::string(const char*)>;
void SetTranslator(Translator translator);
std::string Localized(const char* text);
// A text with places for values (%1, %2, ...), translated whole and then filled in: the words
// around a number may stand in another order in another language, so no text is built from
// translated pieces.
std::string Localized(const char* text, std::initializer_list<std::string> values);
