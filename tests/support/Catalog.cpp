/*
 * Reads a .po file line by line: a keyword line picks the string to fill, quoted lines after it
 * extend that string, and the pair is stored at the next msgid or the end of the file.
 */
#include "tests/support/Catalog.h"

#include <fstream>

namespace {
// A PO line's string: its quoted part, C escapes undone.
std::string Unquote(const std::string& line) {
    std::string text;
    const size_t open = line.find('"'), close = line.rfind('"');
    if (open == std::string::npos || close <= open) return text;
    for (size_t i = open + 1; i < close; ++i) {
        if (line[i] != '\\' || i + 1 >= close) {
            text += line[i];
            continue;
        }
        // Stepping past the backslash here keeps an escaped backslash from starting another
        // escape.
        const char c = line[++i];
        text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return text;
}
}  // namespace

std::map<std::string, std::string> ReadCatalog(const std::string& path) {
    std::map<std::string, std::string> catalog;
    std::ifstream in(path);
    std::string line, id, str, *into = nullptr;
    const auto keep = [&] {
        if (!id.empty() && !str.empty()) catalog[id] = str;
        id.clear();
        str.clear();
    };
    while (std::getline(in, line)) {
        if (line.rfind("msgid ", 0) == 0) {
            keep();
            into = &id;
        } else if (line.rfind("msgstr ", 0) == 0) {
            into = &str;
        } else if (line.empty() || line[0] != '"') {
            into = nullptr;
            continue;
        }
        if (into) *into += Unquote(line);
    }
    // The last entry has no following msgid to store it.
    keep();
    return catalog;
}
