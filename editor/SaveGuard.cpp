// What Save keeps and checks around its write: the backup of the file it replaces, and the stamp
// that tells whether another program changed the file since this session last read or wrote it.
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "editor/Translate.h"
#include "rom/FileIo.h"
#include "rom/FileStamp.h"

namespace {
// A file kept as a backup, or checked for changes, is read whole; a cartridge is a quarter of this.
constexpr size_t kReadLimit = 16u << 20;
}  // namespace

const char* const kChangedOnDiskNotice = "Plik zmienił się na dysku; nic nie zostało zapisane";
const char* const kChangedOnDiskCaption = "Plik zmieniony na dysku";

std::string ChangedOnDiskQuestion(const std::string& fileName) {
    return Localized("Plik %1 zmienił się na dysku od chwili, gdy go otwarto lub zapisano (zmienił go inny program).", {fileName}) +
           "\n\n" + Localized("Zastąpić go? Jego obecna wersja zostanie zachowana jako %1.", {EditorSession::BackupPath(fileName)});
}

bool EditorSession::KeepBackup(const std::string& path) {
    FileBytes bytes;
    std::string message, reason;
    // The box names the file that has the problem: the one read, or the backup written.
    std::string failed = path;
    bool kept = ReadWholeFile(path, bytes, message, kReadLimit, &reason);
    if (kept) {
        failed = BackupPath(path);
        // The backup's name is the editor's own: a link found there is replaced, never written through.
        kept = ReplaceFile(failed, std::vector<uint8_t>(bytes.begin(), bytes.end()), message, &reason, LinkRule::Replace);
    }
    if (kept) return true;
    const std::string text =
        Localized("Nie udało się zachować poprzedniej wersji pliku; plik nie został zmieniony.") + "\n" + failed + "\n" + reason;
    doc_.cart.ShowMessageBox("Error", text.c_str());
    return false;
}

void EditorSession::Stamp(const std::string& path, const uint8_t* content, size_t size) {
    stamp_.reset();
    if (!path.empty()) stamp_ = StampOf(path, content, size, kReadLimit);
}

bool EditorSession::ChangedOnDisk() const {
    if (path_.empty()) return false;
    // A file that could not be stamped when it was read or written: nothing to compare it with.
    if (!stamp_) return false;
    return ChangedSince(path_, *stamp_, kReadLimit);
}
