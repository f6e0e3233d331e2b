/*
 * Keeps one translator for the whole process, passes fixed texts through it, then fills in their
 * values.
 */
#include "editor/Translate.h"

#include <utility>

namespace {
Translator& Current() {
    static Translator translator;
    return translator;
}
}  // namespace

void SetTranslator(Translator translator) { Current() = std::move(translator); }

std::string Localized(const char* text) { return Current() ? Current()(text) : std::string(text); }

std::string Localized(const char* text, std::initializer_list<std::string> values) {
    const std::string pattern = Localized(text);
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // "%2" gives '2' - '1' = 1, the second value; characters below '1' wrap to a huge size_t,
        // so they stay as written.
        const size_t place = i + 1 < pattern.size() ? size_t(pattern[i + 1] - '1') : values.size();
        if (pattern[i] == '%' && place < values.size()) {
            // Inserted values are not scanned again, so a "%1" inside one stays.
            out += values.begin()[place];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
