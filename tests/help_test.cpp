// Help's table (the menus are built from it) and the texts with values put in after translation.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "editor/HelpTable.h"
#include "editor/ToolRegistry.h"
#include "editor/Translate.h"
#include "tests/support/Catalog.h"

namespace {

struct TranslatorReset {
    ~TranslatorReset() { SetTranslator(nullptr); }
};

void UseCatalog(const std::map<std::string, std::string>& catalog) {
    SetTranslator([&catalog](const char* text) {
        const auto found = catalog.find(text);
        return found == catalog.end() ? std::string(text) : found->second;
    });
}

// Every command once, so the frame has one item per handler; every shortcut belongs to one item.
TEST(HelpTable, EachCommandAndKeyOnce) {
    std::set<MenuCommand> commands;
    std::set<std::string> keys;
    for (const MenuItemEntry& item : MenuItems()) {
        EXPECT_TRUE(commands.insert(item.command).second) << "twice: " << int(item.command);
        ASSERT_GE(item.menu, 0);
        ASSERT_LT(size_t(item.menu), MenuTitles().size());
        if (item.kind == MenuItemKind::ToolItems) continue;
        ASSERT_NE(item.label, nullptr);
        ASSERT_NE(item.help, nullptr);
        for (const std::string& key : {LabelShortcut(item.label), std::string(item.otherKeys ? item.otherKeys : "")}) {
            if (!key.empty()) {
                EXPECT_TRUE(keys.insert(key).second) << key << " is the key of two items";
            }
        }
    }
    EXPECT_EQ(commands.size(), size_t(MenuCommand::About) + 1);
    for (const ToolEntry& tool : MapToolEntries()) {
        EXPECT_EQ(LabelShortcut(tool.menuText), std::string(1, tool.key));
        EXPECT_TRUE(keys.insert(std::string(1, tool.key)).second) << tool.key << " is also a menu item's key";
    }
}

TEST(HelpTable, LabelsWithoutMarksAndKeys) {
    EXPECT_EQ(PlainLabel("Fi&nd square uses\tCtrl+U"), "Find square uses");
    EXPECT_EQ(LabelShortcut("Fi&nd square uses\tCtrl+U"), "Ctrl+U");
    EXPECT_EQ(PlainLabel("Salt && &Pepper"), "Salt & Pepper");
    EXPECT_EQ(LabelShortcut("About"), "");
}

// Help has a line for every item (the map library's only where it is built), every tool with its
// key, every key and mouse action, in the translator's language.
TEST(HelpTable, HelpListsEverythingInTheUsersLanguage) {
    const auto lines = [](bool levelMaps) {
        std::map<std::string, std::string> byText;
        for (const HelpSection& section : HelpSections(levelMaps))
            for (const HelpRow& row : section.rows) byText[row.text.substr(0, row.text.find(':'))] = row.input;
        return byText;
    };
    const auto plain = lines(true);
    EXPECT_EQ(plain.at("File > Open"), "Ctrl+O");
    EXPECT_EQ(plain.at("Edit > Redo"), "Ctrl+Y, Ctrl+Shift+Z");
    EXPECT_EQ(plain.at("Edit > Brush"), "B");
    EXPECT_EQ(plain.at("Help > Pomocy!"), "F1");
    EXPECT_EQ(plain.count("File > Eksportuj poziom..."), 1u);
    EXPECT_EQ(lines(false).count("File > Eksportuj poziom..."), 0u);
    size_t rows = 0;
    for (const HelpSection& section : HelpSections(true)) rows += section.rows.size();
    EXPECT_EQ(rows, MenuItems().size() - 1 + MapToolEntries().size() + KeyEntries().size() + MouseEntries().size());

    const std::map<std::string, std::string> english = ReadCatalog(TAMLO_SOURCE_DIR "/po/en.po");
    const std::map<std::string, std::string> polish = ReadCatalog(TAMLO_SOURCE_DIR "/po/pl.po");
    TranslatorReset reset;
    UseCatalog(english);
    const std::vector<HelpSection> inEnglish = HelpSections(true);
    EXPECT_EQ(inEnglish.front().title, "File");
    EXPECT_EQ(inEnglish.front().rows.front().text, "File > Open: Opens a .nes file with the game's levels");
    EXPECT_EQ(inEnglish.back().title, "Mouse");
    EXPECT_EQ(inEnglish.back().rows.front().input, "Click a cell of the map");
    UseCatalog(polish);
    const std::vector<HelpSection> inPolish = HelpSections(true);
    EXPECT_EQ(inPolish[1].title, "Edycja");
    EXPECT_EQ(lines(true).at("Edycja > Pędzel"), "B");
    EXPECT_EQ(inPolish[inPolish.size() - 2].rows.front().input, "Strzałka w prawo, w lewo");
}

// Values go where the translation puts them, so a language may order them its own way.
TEST(Translate, ValuesGoWhereTheTranslationPutsThem) {
    EXPECT_EQ(Localized("%1 na %2 (%3)", {"a", "b", "c"}), "a na b (c)");
    EXPECT_EQ(Localized("100% %1, %9 %", {"x"}), "100% x, %9 %");  // no such value: left as written
    const std::map<std::string, std::string> reordered = {{"%1 na %2", "%2 from %1"}};
    TranslatorReset reset;
    UseCatalog(reordered);
    EXPECT_EQ(Localized("%1 na %2", {"7", "12"}), "12 from 7");
}

// A translation keeps every value its text has (%1 ... %9, and printf's %s and %d), none added.
TEST(Translate, CatalogsKeepEveryValue) {
    const std::regex value("%[1-9sd]");
    for (const char* language : {"pl", "en"}) {
        const std::map<std::string, std::string> catalog = ReadCatalog(std::string(TAMLO_SOURCE_DIR "/po/") + language + ".po");
        ASSERT_GT(catalog.size(), 100u) << language;
        for (const auto& [id, str] : catalog) {
            const auto values = [&value](const std::string& text) {
                std::multiset<std::string> found;
                for (auto it = std::sregex_iterator(text.begin(), text.end(), value); it != std::sregex_iterator(); ++it)
                    found.insert(it->str());
                return found;
            };
            EXPECT_EQ(values(id), values(str)) << language << ": \"" << id << "\" -> \"" << str << "\"";
        }
    }
}

}  // namespace
