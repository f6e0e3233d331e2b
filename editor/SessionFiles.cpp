// Opening and saving cartridge files, and starting afresh.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "editor/Translate.h"
#include "rom/FileIo.h"
#include "rom/Utf8Names.h"

void EditorSession::Open(const std::string& path) {
    std::string reason;
    FileBytes read;
    // A file that cannot be read is no damaged cartridge: the one open stays, edits and all.
    if (doc_.cart.rom.LoadCartridge(path, &reason, &read) != 0) {
        const std::string text = std::string(kUnreadableFileText) + "\n\n" + path + "\n" + reason;
        doc_.cart.ShowMessageBox("Error", text.c_str());
        return;
    }
    doc_.cart.usable = true;
    doc_.journal.Clear();
    // Damage in the first level, objects included, is the file's: the report names it.
    doc_.cart.opening = path;
    ShowLevel(0);
    if (Usable()) st_.objects.CheckRun(doc_.cart, st_.level.header);
    doc_.cart.opening.clear();
    path_ = Usable() ? path : std::string();
    Stamp(path_, read.data(), read.size());
    Changed(ViewNotice::Status);
}

void EditorSession::OpenBytes(const std::vector<uint8_t>& fileBytes, int level) {
    doc_.cart.usable = true;
    doc_.cart.rom.LoadCartridgeBytes(fileBytes.data(), fileBytes.size());
    doc_.journal.Clear();
    path_.clear();
    stamp_.reset();
    SetNotice({});
    if (level >= 0) ShowLevel(level);
}

void EditorSession::Reset() {
    doc_.Reset();
    // The cache of drawn tiles keeps its memory, emptied: made anew for every cartridge it would
    // cost half a megabyte zeroed each time (the fuzz targets start a session afresh per input).
    std::vector<PatternTables::DrawnTile> drawn = std::move(st_.tables.drawnTiles);
    std::fill(drawn.begin(), drawn.end(), PatternTables::DrawnTile{});
    if (ChangeOpen()) view_.ReleaseRepaints();
    st_ = ViewState{};
    st_.tables.drawnTiles = std::move(drawn);
    change_ = Change::None;
    // The texts' memory goes too: kept, it would outlive the session it belonged to (the fuzz
    // targets count every allocation an input leaves behind, and check again for a leak).
    std::string().swap(path_);
    stamp_.reset();
    std::string().swap(notice_);
    SetNotice({});
    backedUp_.clear();
    SDL_Surface* screen = view_.widgets.screen.surface;
    view_.widgets = WidgetSet{};
    view_.widgets.screen.surface = screen;
    BuildWidgets();
}

bool EditorSession::SaveAs(const std::string& path) {
    if (!Savable()) return false;
    if (NameHasWildcard(path)) {
        doc_.cart.ShowMessageBox(kWildcardNameCaption, kWildcardNameText);
        return false;
    }
    if (!Write(path)) return false;
    SetNotice(Localized("Zapisano:") + " " + path);
    return true;
}

bool EditorSession::Save(SaveOver over) {
    if (!Savable() || path_.empty()) return false;
    const std::string path = path_;
    const bool changed = ChangedOnDisk();
    if (changed && over != SaveOver::Changed) {
        SetNotice(kChangedOnDiskNotice);
        return false;
    }
    std::string backup;
    std::error_code error;
    if ((changed || !backedUp_.count(path)) && std::filesystem::exists(PathFromUtf8(path), error)) {
        backup = BackupPath(path);
        if (!KeepBackup(path)) return false;
    }
    backedUp_.insert(path);
    if (!Write(path)) return false;
    SetNotice(Localized("Zapisano:") + " " + path +
              (backup.empty() ? "" : " (" + Localized("poprzednia wersja:") + " " + FileNameOf(backup) + ")"));
    return true;
}

bool EditorSession::Write(const std::string& path) {
    std::string reason;
    if (doc_.cart.rom.SaveCartridge(path, &reason, &written_) != 0) {
        // The system's reason (a full disk, a read-only file) on a line of its own.
        const std::string text = reason.empty() ? std::string(kSaveFailedText) : std::string(kSaveFailedText) + "\n" + reason;
        doc_.cart.ShowMessageBox("Error", text.c_str());
        return false;
    }
    path_ = path;
    Stamp(path_, written_.data(), written_.size());
    doc_.MarkSaved();  // announced with the file's new name in place
    return true;
}
