/*
 * Turns the tables of menus, keys and mouse actions into the sections that Help shows.
 * HelpSections translates a label first and only then splits it with PlainLabel and LabelShortcut,
 * so the mnemonic and the shortcut are those of the translated text.
 */
#include "editor/HelpTable.h"

#include <utility>

#include "editor/ToolRegistry.h"
#include "editor/Translate.h"

// "Sa&ve\tCtrl+S" gives "Save": copying stops at the tab, and a single "&" is dropped, even as the
// last character.
std::string PlainLabel(const std::string& label) {
    std::string plain;
    for (size_t i = 0; i < label.size() && label[i] != '\t'; ++i) {
        if (label[i] == '&') {
            if (i + 1 < label.size() && label[i + 1] == '&') plain += label[++i];  // "&&" is a plain "&"
            continue;
        }
        plain += label[i];
    }
    return plain;
}

std::string LabelShortcut(const std::string& label) {
    const size_t tab = label.find('\t');
    return tab == std::string::npos ? std::string() : label.substr(tab + 1);
}

// The keys, the menu path and what it does, each through the catalogs.
std::vector<HelpSection> HelpSections(bool levelMaps) {
    std::vector<HelpSection> sections;
    for (size_t menu = 0; menu < MenuTitles().size(); ++menu) {
        const std::string title = PlainLabel(Localized(MenuTitles()[menu]));
        HelpSection section{title, {}};
        for (const MenuItemEntry& item : MenuItems()) {
            if (item.menu != int(menu) || (item.levelMaps && !levelMaps)) continue;
            // The tool row has no label or help of its own, so it must be handled before they are
            // read below; its lines come from the registry.
            if (item.kind == MenuItemKind::ToolItems) {
                for (const ToolEntry& tool : MapToolEntries()) {
                    const std::string label = Localized(tool.menuText);
                    section.rows.push_back({std::string(1, tool.key), title + " > " + PlainLabel(label) + ": " + Localized(tool.mouse)});
                }
                continue;
            }
            const std::string label = Localized(item.label);
            std::string keys = LabelShortcut(label);
            // Redo has both, which gives "Ctrl+Y, Ctrl+Shift+Z" where the translation keeps the
            // key names.
            if (item.otherKeys) keys += (keys.empty() ? "" : ", ") + Localized(item.otherKeys);
            section.rows.push_back({keys, title + " > " + PlainLabel(label) + ": " + Localized(item.help)});
        }
        sections.push_back(std::move(section));
    }
    for (const auto& [heading, entries] : {std::pair{Localized("Klawisze"), KeyEntries()}, std::pair{Localized("Mysz"), MouseEntries()}}) {
        HelpSection section{heading, {}};
        for (const InputEntry& entry : entries) section.rows.push_back({Localized(entry.input), Localized(entry.help)});
        sections.push_back(std::move(section));
    }
    return sections;
}
