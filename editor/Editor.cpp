/*
 * Holds the helpers for level keys, file names and message texts, and the part of EditorSession
 * that ties a view to its document. The helpers keep no state of their own. A session subscribes
 * to its document when built; from then on Heard turns each document notice into repaints of the
 * view, and Changed passes on what the session's own listeners should know. SetScreen swaps the
 * surface and lays the view out again when the size differs.
 */
#include "editor/Editor.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "editor/EditorSession.h"
#include "editor/SharedUse.h"
#include "editor/ToolRegistry.h"
#include "editor/Translate.h"
#include "level/LevelLoader.h"
#include "level/ScreenLayout.h"
#include "objects/KindTable.h"
#include "rom/CartridgeLayout.h"
#include "rom/FileIo.h"
#include "rom/Utf8Names.h"
#include "widgets/ScrollBar.h"

namespace {
constexpr int kFirstLevel = 0;
constexpr int kLastLevel = layout::kLevelCount - 1;
constexpr int kSkippedLevel = layout::kSkippedLevel;  // never reached by the keys

#ifdef _WIN32
constexpr const char* kSlashes = "/\\";
#else
constexpr const char* kSlashes = "/";
#endif

}  // namespace

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of(kSlashes);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* const kWildcardNameCaption = "Niepoprawna nazwa pliku";
const char* const kWildcardNameText = "Nazwa pliku nie może zawierać znaków * ani ?.\n\nNic nie zostało zapisane.";
const char* const kUnreadableFileText = "Nie można odczytać pliku.";

// The end check comes before the skip, which works because the skipped level is neither the first
// nor the last. With 16 skipped, 15 leads right to 17 and 17 leads left to 15.
int NextLevel(int level, int direction) {
    int n = level + (direction < 0 ? -1 : 1);
    if (n < kFirstLevel || n > kLastLevel) return -1;
    if (n == kSkippedLevel) n += (direction < 0 ? -1 : 1);
    return n;
}

int JumpTarget(int level, int delta) {
    // Clamping comes first: from 45, +10 gives 55 and is held at 49. From 6, +10 lands on 16 and
    // goes on to 17; from 26, -10 goes on to 15.
    int n = std::clamp(level + delta, kFirstLevel, kLastLevel);
    if (n == kSkippedLevel) n += delta < 0 ? -1 : 1;
    return n;
}

bool IsReachableLevel(int n) { return n >= kFirstLevel && n <= kLastLevel && n != kSkippedLevel; }

std::string SaveAsPath(const std::string& chosen, bool& replacesOther) {
    namespace fs = std::filesystem;
    replacesOther = false;
    std::error_code error;
    const fs::path typed = PathFromUtf8(chosen);
    // A name the system cannot look at (one too long, say) is no file: its save then says why.
    const auto exists = [&error](const fs::path& p) {
        // symlink_status does not follow links, so a link whose target is gone still counts as an
        // existing name.
        const fs::file_type type = fs::symlink_status(p, error).type();
        return type != fs::file_type::not_found && type != fs::file_type::none;
    };
    // "name." has an extension, an empty one; ".name" is a hidden name without one.
    if (typed.has_extension() || chosen.empty() || std::string_view(kSlashes).find(chosen.back()) != std::string_view::npos || exists(typed)) {
        return chosen;
    }
    // "game" becomes "game.nes". The user did not type that name, so a file already there is
    // reported through replacesOther.
    const std::string path = chosen + ".nes";
    replacesOther = exists(PathFromUtf8(path));
    return path;
}

// With maxChars 6, "aa bbb cc" becomes "aa bbb" and "cc": the first two words take 2 + 1 + 3 = 6,
// and the third would make 9. Zero means no limit.
std::string WrapLines(const std::string& text, size_t maxChars) {
    if (maxChars == 0) return text;
    const auto isLead = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::string out;
    size_t start = 0;
    // The equality lets a text ending in a line break have its empty last line; the break below
    // then ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Words go onto the line while they fit; a blank where the line breaks is dropped.
        size_t lineChars = 0;
        size_t at = start;
        while (at < end) {
            size_t wordEnd = text.find(' ', at);
            if (wordEnd == std::string::npos || wordEnd > end) wordEnd = end;
            size_t wordChars = 0;
            // UTF-8 continuation bytes are not counted, so "pól" is 3 characters though it has 4
            // bytes.
            for (size_t i = at; i < wordEnd; ++i) wordChars += isLead(text[i]);
            if (lineChars > 0 && lineChars + 1 + wordChars > maxChars) {
                out += '\n';
                lineChars = 0;
            } else if (lineChars > 0 || at > start) {
                // Blanks at the start of a line come through as empty words, and at > start keeps
                // them as indentation.
                out += ' ';
                ++lineChars;
            }
            out += ShortenLines(text.substr(at, wordEnd - at), maxChars);
            // A word that was cut takes up maxChars, not its full length.
            lineChars += std::min(wordChars, maxChars);
            at = wordEnd + 1;
        }
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::string ShortenLines(const std::string& text, size_t maxChars) {
    const auto isLead = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Where each character of the line begins.
        std::vector<size_t> chars;
        for (size_t i = start; i < end; ++i) {
            if (isLead(text[i])) chars.push_back(i);
        }
        if (chars.size() <= maxChars || maxChars == 0) {
            out.append(text, start, end - start);
        } else {
            // One character is set aside for the ellipsis: a limit of 10 leaves 4 at the head and
            // 5 at the tail.
            const size_t head = (maxChars - 1) / 2, tail = maxChars - 1 - head;
            // Both cuts fall on character starts, so no UTF-8 sequence is split.
            out.append(text, start, chars[head] - start);
            out += "…";
            out.append(text, chars[chars.size() - tail], end - chars[chars.size() - tail]);
        }
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

// 22 takes "pola" by its last digit, but 12 to 14 are excepted and take "pól", as do 0, 5 and 21.
std::string CellCount(long n) {
    const long last = n % 10, lastTwo = n % 100;
    // Polish has three forms; the one for exactly one is also English's singular.
    const char* text = n == 1 ? "%1 pole" : (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) ? "%1 pola" : "%1 pól";
    return Localized(text, {std::to_string(n)});
}

const char* ToolName(Tool tool) { return ToolEntryFor(tool).name; }

bool NameHasWildcard(const std::string& path) { return FileNameOf(path).find_first_of("*?") != std::string::npos; }

std::string WindowTitle(const std::string& program, const std::string& path, bool unsaved) {
    if (path.empty()) return program;
    return program + " - " + (unsaved ? "*" : "") + FileNameOf(path);
}

// The sink is set only after the other constructor has run, widgets included.
EditorSession::EditorSession(MessageSink messages, Screen screen) : EditorSession(std::make_shared<Document>(), screen) {
    doc_.cart.messages = std::move(messages);
}

// doc_ and st_ are declared before view_, so the parts passed to view_ already exist when it is
// built.
EditorSession::EditorSession(std::shared_ptr<Document> document, Screen screen)
    : docOwner_(std::move(document)), doc_(*docOwner_), view_(doc_.cart.rom, st_.tables, st_.level, st_.picker) {
    if (screen == Screen::Owned) {
        screen_ = CreateScreenSurface();
        view_.widgets.screen.surface = screen_.get();
    }
    // The listener captures this, which stays valid because a session can be neither copied nor
    // moved.
    listening_ = doc_.Listen([this](const DocumentNotice& notice) { Heard(notice); });
    BuildWidgets();
}

// Sessions sharing a document may show different levels, so each checks the written bytes against
// its own level and reloads its own palette.
void EditorSession::Heard(const DocumentNotice& notice) {
    switch (notice.kind) {
    case DocumentNotice::Kind::Byte:
        // The palette the view shows is derived from the bytes: kept before anything repaints.
        if (st_.level.HoldsPaletteByte(doc_.cart.rom, notice.bank, notice.offset))
            LoadPalette(doc_.cart.rom, st_.level.header, st_.tables);
        view_.ByteChanged(notice.bank, notice.offset);
        break;
    case DocumentNotice::Kind::Range:
        if (st_.level.HoldsPaletteByte(doc_.cart.rom, notice.bank, notice.offset, notice.length))
            LoadPalette(doc_.cart.rom, st_.level.header, st_.tables);
        view_.RangeChanged(notice.bank, notice.offset, notice.length);
        break;
    // Between the two batch notices the view holds its repaints, so a batch need not repaint for
    // every byte.
    case DocumentNotice::Kind::BatchBegin: view_.HoldRepaints(); break;
    case DocumentNotice::Kind::BatchEnd: view_.ReleaseRepaints(); break;
    case DocumentNotice::Kind::Damaged:
        view_.widgets.ClearScreen();
        Changed(ViewNotice::Status);
        break;
    // The unsaved mark and what the square under the pointer is may have changed.
    case DocumentNotice::Kind::Steps: Changed(ViewNotice::Status); break;
    }
}

void EditorSession::SetNotice(std::string text) {
    notice_ = std::move(text);
    Changed(ViewNotice::Status);
}

void EditorSession::NoteScroll() {
    const Widget* map = view_.widgets.Find(kMapWidget);
    const int scrollX = map ? map->scrollX : 0, width = map ? map->contentWidth : 0;
    // Both shown values start at -1, so the first call announces even when there is no map widget
    // and both are 0.
    if (scrollX == shownScrollX_ && width == shownContentWidth_) return;
    // Stored before the announcement, so a listener that leads back here does not announce the
    // same scroll again.
    shownScrollX_ = scrollX;
    shownContentWidth_ = width;
    Changed(ViewNotice::Scroll);
}

void EditorSession::BuildWidgets() {
    view_.BuildWidgets([this](int x, int y, int) { return MapClick(x, y); },
                       [this](int x, int y, int) { return PickerClick(x, y); });
}

void EditorSession::SetScreen(SDL_Surface* surface) {
    view_.widgets.screen.surface = surface;
    // An owned surface is freed once another, or null, takes its place. The view's pointer was
    // changed first, so it does not point to freed memory.
    if (surface != screen_.get()) screen_.reset();
    if (!surface) return;
    const ScreenLayout& was = view_.Layout();
    // A surface of the same size needs no new layout, and the scroll positions stay.
    if (surface->w == was.width && surface->h == was.height) return;
    const ScreenLayout layout{surface->w, surface->h};
    st_.picker.columns = layout.PickerColumns();
    // The selected square stays in sight in the picker's new rows.
    view_.SetLayout(layout, Usable());
    if (Usable()) RevealSquare(st_.picker.selected);
    NoteScroll();
}

