// The manual page against the help table (run by help_manual.sh): every menu item of the table,
// with each of its keys, has an entry under MENUS, every key and mouse action its entry under KEYS
// and MOUSE, named as the English catalog names them; and every entry the page has there is one
// of the table's. With --labels, prints the menu items' labels as the source writes them, one a
// line, for the window test to compare the frame's menus with.
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "editor/HelpTable.h"
#include "editor/ToolRegistry.h"
#include "tests/support/Catalog.h"

namespace {

int failures = 0;

void Fail(const std::string& what) {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++failures;
}

// One paragraph of the page as text: its section, its tag (the line after .TP) and its body.
struct Paragraph {
    std::string section, tag, text;
};

std::string PlainLine(std::string line) {
    for (const char* macro : {".BR ", ".B ", ".IR ", ".I "}) {
        if (line.rfind(macro, 0) == 0) {
            line = line.substr(std::string(macro).size());
            break;
        }
    }
    std::string plain;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') continue;
        if (line[i] != '\\' || i + 1 >= line.size()) {
            plain += line[i];
            continue;
        }
        const char c = line[++i];
        if (c == 'f') {
            ++i;  // a font change
        } else if (c == '(') {
            i += 2;  // a named character
            plain += '-';
        } else if (c == '-' || c == ' ' || c == '\\' || c == '.' || c == '&') {
            if (c != '&') plain += c == '\\' ? '\\' : c;
        } else if (c == 'e') {
            plain += '\\';
        }
    }
    return plain;
}

std::vector<Paragraph> ReadPage(const char* path) {
    std::vector<Paragraph> paragraphs;
    std::ifstream in(path);
    std::string line, section;
    bool tagNext = false;
    paragraphs.push_back({});
    while (std::getline(in, line)) {
        if (line.rfind(".SH ", 0) == 0) section = PlainLine(line.substr(4));
        if (line.rfind(".SH", 0) == 0 || line.rfind(".SS", 0) == 0 || line.rfind(".TP", 0) == 0 || line.rfind(".PP", 0) == 0) {
            paragraphs.push_back({section, {}, {}});
            tagNext = line.rfind(".TP", 0) == 0;
            continue;
        }
        if (line.empty() || (line[0] == '.' && line.rfind(".B", 0) != 0 && line.rfind(".I", 0) != 0)) continue;
        const std::string plain = PlainLine(line);
        if (tagNext) {
            paragraphs.back().tag = plain;
            tagNext = false;
        }
        paragraphs.back().text += plain + " ";
    }
    return paragraphs;
}

std::vector<std::string> SplitKeys(const std::string& keys) {
    std::vector<std::string> list;
    std::string key;
    std::istringstream in(keys);
    while (std::getline(in, key, ',')) {
        while (!key.empty() && key.front() == ' ') key.erase(0, 1);
        if (!key.empty()) list.push_back(key);
    }
    return list;
}

struct Item {
    std::string name;  // "File > Open"
    std::vector<std::string> keys;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--labels") {
        for (const MenuItemEntry& item : MenuItems()) {
            if (item.kind != MenuItemKind::ToolItems) std::printf("%s\n", item.label);
        }
        for (const ToolEntry& tool : MapToolEntries()) std::printf("%s\n", tool.menuText);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: help_manual PAGE CATALOG | --labels\n");
        return 2;
    }
    const std::map<std::string, std::string> english = ReadCatalog(argv[2]);
    if (english.size() < 60) Fail(std::string("too few texts in ") + argv[2]);
    const auto en = [&](const char* text) {
        const auto found = english.find(text);
        if (found == english.end()) Fail(std::string("no English text for \"") + text + "\"");
        return found == english.end() ? std::string(text) : found->second;
    };
    const std::vector<Paragraph> page = ReadPage(argv[1]);

    // The table's items and keys, as the English window shows them.
    std::vector<Item> items;
    for (const MenuItemEntry& item : MenuItems()) {
        const std::string menu = PlainLabel(en(MenuTitles()[size_t(item.menu)]));
        if (item.kind == MenuItemKind::ToolItems) {
            for (const ToolEntry& tool : MapToolEntries()) {
                const std::string label = en(tool.menuText);
                // The menu shows the key the tool strip and the picture take.
                if (LabelShortcut(label) != std::string(1, tool.key))
                    Fail("the tool item \"" + label + "\" shows another key than " + std::string(1, tool.key));
                items.push_back({menu + " > " + PlainLabel(label), {std::string(1, tool.key)}});
            }
            continue;
        }
        const std::string label = en(item.label);
        std::vector<std::string> keys = SplitKeys(LabelShortcut(label));
        if (item.otherKeys)
            for (const std::string& key : SplitKeys(en(item.otherKeys))) keys.push_back(key);
        items.push_back({menu + " > " + PlainLabel(label), keys});
    }

    const auto tagName = [](const std::string& tag) {
        const size_t keys = tag.find(" (");
        std::string name = keys == std::string::npos ? tag : tag.substr(0, keys);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        return name;
    };
    // Table to page: each item under MENUS with its keys, each key and mouse action under its section.
    for (const Item& item : items) {
        const Paragraph* found = nullptr;
        for (const Paragraph& p : page)
            if (p.section == "MENUS" && tagName(p.tag) == item.name) found = &p;
        if (!found) {
            Fail("the manual page has no entry \"" + item.name + "\" under MENUS");
            continue;
        }
        for (const std::string& key : item.keys)
            if (found->text.find(key) == std::string::npos) Fail("the manual page's \"" + item.name + "\" does not name its key " + key);
    }
    const auto inputs = [&](std::span<const InputEntry> entries, const std::string& section) {
        std::vector<std::string> names;
        for (const InputEntry& entry : entries) {
            names.push_back(en(entry.input));
            bool found = false;
            for (const Paragraph& p : page) found = found || (p.section == section && p.tag == names.back());
            if (!found) Fail("the manual page has no entry \"" + names.back() + "\" under " + section);
        }
        return names;
    };
    const std::vector<std::string> keys = inputs(KeyEntries(), "KEYS");
    const std::vector<std::string> mouse = inputs(MouseEntries(), "MOUSE");

    // Page to table: every entry under MENUS, KEYS and MOUSE is one of the table's.
    for (const Paragraph& p : page) {
        if (p.tag.empty()) continue;
        bool known = true;
        if (p.section == "MENUS") {
            known = false;
            for (const Item& item : items) {
                if (tagName(p.tag) != item.name) continue;
                known = true;
                // The keys in the tag's brackets ("(Ctrl+Y or Ctrl+Shift+Z)") are the item's.
                const size_t open = p.tag.find(" ("), close = p.tag.rfind(')');
                if (open == std::string::npos || close == std::string::npos || close < open) continue;
                const std::string keysText = std::regex_replace(p.tag.substr(open + 2, close - open - 2), std::regex(" or "), ",");
                for (const std::string& key : SplitKeys(keysText)) {
                    bool listed = false;
                    for (const std::string& own : item.keys) listed = listed || own == key;
                    if (!listed) Fail("the manual page gives \"" + item.name + "\" the key " + key + ", which the help table does not");
                }
            }
        } else if (p.section == "KEYS" || p.section == "MOUSE") {
            known = false;
            for (const std::string& name : p.section == "KEYS" ? keys : mouse) known = known || p.tag == name;
        }
        if (!known) Fail("the manual page's \"" + p.tag + "\" under " + p.section + " is not in the help table");
    }
    if (failures == 0) std::printf("the manual page and the help table agree: %zu menu items, %zu keys, %zu mouse actions\n",
                                   items.size(), keys.size(), mouse.size());
    return failures == 0 ? 0 : 1;
}
