/*
 * Keeps the window's menu titles, menu items, keys and mouse actions in constant tables and hands
 * them out as read-only spans. An item belongs to a menu by number: its second field is a position
 * in the title table. HelpSections walks the four spans and passes the texts through Localized, so
 * what stands here is the text to be looked up, not yet the text shown. The tables never change
 * and live as long as the program, so a caller may keep a span or a string pointer from them.
 */
#include "editor/HelpTable.h"

#include <array>


// Every quoted string of this file is a window text: the catalogs take them all.
namespace {
using enum MenuCommand;
using enum MenuItemKind;

// A title's position is the number that the second field of an item holds, so 1 puts an item under
// "&Edit". Reordering or inserting titles moves items to other menus unless those numbers change
// too, and an item with a number past the last title would show up in no section of Help.
const std::array<const char*, 4> kMenuTitles = {"&File", "&Edit", "&View", "&Help"};

// In the menus' order; an item's shortcut is written once, after the tab of its label.
const std::array<MenuItemEntry, 27> kMenuItems = {{
    {Open, 0, Plain, "&Open\tCtrl+O", nullptr, "Otwiera plik .nes z planszami gry", false, false},
    {OpenRecent, 0, Submenu, "Open &Recent", nullptr, "Ostatnio otwierane i zapisane pliki", false, false},
    {Save, 0, Plain, "Sa&ve\tCtrl+S", nullptr, "Zapisuje zmiany w otwartym pliku; poprzednia zawartość zostaje w pliku .bak", false, false},
    {SaveAs, 0, Plain, "&Save as\tCtrl+Shift+S", nullptr, "Zapisuje plansze ze zmianami pod nową nazwą", false, false},
    {Play, 0, Plain, "&Play\tF5", nullptr, "Uruchamia emulator z kopią gry ze zmianami; gra zaczyna się od początku", false, false},
    {PlayFromLevel, 0, Plain, "Zagraj od tego poziomu\tShift+F5", nullptr, "Jak Graj, ale gra zaczyna się od pokazanej planszy", false, false},
    {ExportLevel, 0, Plain, "Eksport&uj poziom...", nullptr, "Zapisuje pokazaną planszę jako mapę programu Tiled", false, true},
    {ImportLevel, 0, Plain, "&Importuj poziom...", nullptr, "Wczytuje mapę z programu Tiled do jej planszy jako jeden krok cofania", false, true},
    {History, 0, Plain, "&History...", nullptr, "Wersje pliku zastąpione przez zapisy; wybrana wraca jako zmiany do cofnięcia", false, false},
    {Preferences, 0, Plain, "Pr&eferences...", nullptr, "Polecenie emulatora i język okna", false, false},
    {Exit, 0, Plain, "E&xit\tCtrl+Q", nullptr, "Kończy program; najpierw pyta o niezapisane zmiany", true, false},
    {Undo, 1, Plain, "&Undo\tCtrl+Z", nullptr, "Cofa ostatnią zmianę i pokazuje jej planszę", false, false},
    {Redo, 1, Plain, "&Redo\tCtrl+Y", "Ctrl+Shift+Z", "Przywraca ostatnio cofniętą zmianę", false, false},
    {Copy, 1, Plain, "&Copy\tCtrl+C", nullptr, "Kopiuje do schowka kwadraty zaznaczonego prostokąta albo wybranego pola", true, false},
    {Paste, 1, Plain, "&Paste\tCtrl+V", nullptr, "Blok ze schowka staje się stemplem; klik na mapie go kładzie, Escape porzuca", false, false},
    {ReplaceSquare, 1, Plain, "Replace s&quare\tCtrl+H", nullptr, "Na całej planszy zamienia kwadrat wybranego pola na kwadrat wybrany z listy", false, false},
    {Square, 1, Plain, "Squ&are...\tCtrl+E", nullptr, "Zmienia kafle i podpalety kwadratu wybranego z listy", false, false},
    {Palette, 1, Plain, "Pa&lette...\tCtrl+P", nullptr, "Zmienia kolory planszy", false, false},
    {FindUses, 1, Plain, "Fi&nd square uses\tCtrl+U", nullptr, "Plansze i pola, które używają kwadratu wybranego z listy; klik pokazuje planszę", false, false},
    {MapTools, 1, MenuItemKind::ToolItems, nullptr, nullptr, nullptr, true, false},
    {ZoomIn, 2, Plain, "Zoom &In\tCtrl++", "Ctrl+=", "Powiększa obraz, do 4x", false, false},
    {ZoomOut, 2, Plain, "Zoom &Out\tCtrl+-", nullptr, "Pomniejsza obraz", false, false},
    {ActualSize, 2, Plain, "&Actual Size\tCtrl+0", nullptr, "Obraz w rozmiarze 1x", false, false},
    {Overview, 2, Check, "O&verview\tCtrl+M", nullptr, "Pasek z całą mapą planszy pod obrazem; klik przesuwa tam widok mapy", true, false},
    {Grid, 2, Check, "&Grid\tG", nullptr, "Linie między polami mapy (tylko na ekranie)", false, false},
    {Help, 3, Plain, "Pomocy!\tF1", nullptr, "Ta lista klawiszy i działań myszy", false, false},
    {About, 3, Plain, "About", nullptr, "Wersja programu i adres, pod który zgłaszać błędy", true, false},
}};

// The row count is part of the type. A row more than the count does not compile, but a row fewer
// does, and leaves a last entry of null pointers that HelpSections would hand to Localized, so
// change the number together with the rows.
const std::array<InputEntry, 5> kKeys = {{
    {"Right, Left", "Następna i poprzednia plansza, od 0 do 49; plansza 16 jest pomijana"},
    {"Home, End", "Pierwsza i ostatnia plansza"},
    {"Page Down, Page Up", "Dziesięć plansz naprzód albo wstecz"},
    {"Ctrl+G", "Idź do planszy o podanym numerze"},
    {"Escape", "Porzuca prostokąt albo stempel; w trakcie przeciągania odkłada obiekt na miejsce"},
}};

// Help lists the rows in this order. The `input` column is translated just like `help`, so
// rewording either one makes a new source text that the catalogs have to know.
const std::array<InputEntry, 9> kMouse = {{
    {"Klik w pole mapy", "Wybiera pole (żółta ramka), a lista wybiera jego kwadrat (zielona ramka)"},
    {"Klik w kwadrat listy", "Wpisuje kwadrat w wybrane pole (Zaznaczanie); w innych narzędziach tylko go wybiera"},
    {"Przeciąganie obiektu", "Przesuwa obiekt w obrębie planszy"},
    {"Przeciąganie końca zasięgu", "Rozciąga zasięg kropli, pająka, mrówki albo ptaka"},
    {"Prawy przycisk na polu mapy", "Pipeta: kwadrat pola staje się kwadratem wybranym z listy"},
    {"Kółko myszy", "Przewija mapę albo listę; z Shift albo kółkiem poziomym w bok"},
    {"Ctrl+kółko myszy", "Powiększa i pomniejsza obraz, jak menu Widok"},
    {"Paski przewijania", "Strzałka przewija, klik w tło przesuwa o stronę, suwak ciągnie widok"},
    {"Klik w przeglądzie", "Przesuwa tam widok mapy; przeciąganie go prowadzi"},
}};

}  // namespace

std::span<const char* const> MenuTitles() { return kMenuTitles; }
// The span holds the rows of the map library too; leaving out those with `levelMaps` set is up to
// the caller, as HelpSections does. The MapTools row has null label and help, so look at `kind`
// before using either.
std::span<const MenuItemEntry> MenuItems() { return kMenuItems; }
std::span<const InputEntry> KeyEntries() { return kKeys; }
std::span<const InputEntry> MouseEntries() { return kMouse; }

