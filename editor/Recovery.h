// What keeps edits from being lost: the recovery journal, which holds every finished edit step not
// yet saved and outlives a killed editor, and the history of saves, which keeps each version a Save
// replaces as a BPS patch back to it. Both live in the state folder; every file found there may be
// damaged or planted, so all of it is read as untrusted input.
//
// Journal file (numbers little-endian):
//   8 bytes  "TAMLOJ1\n"
//   header   u32 length, then: u64 size and u32 CRC32 of the file's bytes when the journal began,
//            i64 when it began (Unix seconds), the cartridge's path (the rest of the length);
//            then u32 CRC32 of the length and what follows it
//   records  u32 length, then: u8 kind (1 edit, 2 undo, 3 redo), i32 level, i64 time, then
//            5 bytes a changed byte (u8 bank, u16 offset, u8 before, u8 after); then u32 CRC32 of
//            the length and what follows it
// A record that is cut short or fails its checksum ends the journal: neither it nor anything after
// it is applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "editor/Document.h"
#include "rom/FileIo.h"

// $XDG_STATE_HOME/tamloedit (by default ~/.local/state/tamloedit), %LOCALAPPDATA%\tamloedit on
// Windows; empty when the environment names no home.
std::string StateFolder();

// A time as the local clock shows it: "2024-05-01 14:03:59".
std::string LocalTimeText(int64_t unixSeconds);

namespace recovery {

enum class Kind : uint8_t { Edit = 1, Undo = 2, Redo = 3 };

struct Record {
    Kind kind = Kind::Edit;
    int32_t level = 0;
    int64_t time = 0;
    std::vector<ByteChange> changes;  // in the order the step made them
};

struct Header {
    std::string path;
    uint64_t fileSize = 0;
    uint32_t fileCrc = 0;
    int64_t began = 0;
};

struct Contents {
    Header header;
    std::vector<Record> records;
    bool damagedTail = false;  // bytes after the last whole record were skipped
};

// A journal longer than this is not read; a step larger than a record may hold is not journalled.
constexpr size_t kMaxJournalBytes = size_t(64) << 20;
constexpr size_t kMaxRecordBytes = size_t(16) << 20;

std::vector<uint8_t> EncodeHeader(const Header& header);
std::vector<uint8_t> EncodeRecord(const Record& record);
// False, with `error`, when the magic or the header is damaged; otherwise every whole record up
// to the first damaged one.
bool ReadJournal(std::span<const uint8_t> bytes, Contents& contents, std::string& error);

// True when the records apply to these banks: each byte they change lies in a bank and holds, in
// turn, the value the record expects. Otherwise false with `why` naming the first that does not
// (in Polish: the window shows it).
bool Applies(const RomImage& rom, const std::vector<Record>& records, std::string* why = nullptr);
// Makes the records the document's steps again, unsaved and undoable: an undo or redo of a step the
// document holds as its next one is done as such, any other as a step of its own. Only after Applies.
void Replay(Document& doc, const std::vector<Record>& records);

}  // namespace recovery

// A journal that no running editor writes: left by one that ended without saving or dropping it.
struct FoundJournal {
    std::string file;
    recovery::Contents contents;
    int64_t lastTime = 0;  // the last record's time, or when the journal began
};

// Writes the recovery journal of one document. Each finished step is appended when the document
// announces it, at once: one write call of a few bytes, so a killed editor loses none of it. Sync
// takes it to the disk; the front end calls it within a second of a step, at most once a second.
// A journal file is made at the first step after Begin, so a file opened and left has none.
class RecoveryJournal {
public:
    // `folder` is the state folder; an empty one turns recovery off.
    explicit RecoveryJournal(std::string folder);
    RecoveryJournal(const RecoveryJournal&) = delete;
    RecoveryJournal& operator=(const RecoveryJournal&) = delete;

    // Listens to the document's steps from now on.
    void Attach(Document& doc);
    // The document holds what `path` holds now (just opened, or saved): the steps from now on go
    // to a new journal naming it. An empty path ends journalling until the next Begin.
    void Begin(const std::string& path);
    // The file holds every edit: the journal is removed (Save, or Exit without saving).
    void Finish();
    // Flushes what was appended to the disk; false when nothing waited.
    bool Sync();
    bool NeedsSync() const { return unsynced_; }
    // Set once when the folder cannot be written: recovery is off from then on.
    std::string TakeWarning() { return std::exchange(warning_, {}); }
    bool Off() const { return off_; }
    const std::string& JournalPath() const { return file_.Path(); }
    // The levels edited since Begin, for the history of the next Save.
    const std::set<int>& EditedLevels() const { return levels_; }

    // Journals left in the folder that no running editor writes, newest first; with `path`, only
    // those naming that file. Empty files and files that are no journal are left alone.
    std::vector<FoundJournal> Orphans(const std::string& path = {}) const;
    // Moves a journal to the folder set aside; its new name, or empty with `error`.
    std::string SetAside(const std::string& journal, std::string& error) const;
    // Removes a journal whose edits are back in the document.
    void Drop(const std::string& journal) const;
    // Journals set aside more than `days` ago are removed.
    void DropOldAside(int days = 14) const;
    std::string AsideFolder() const;

    // The history of saves: the version a Save replaced, kept as a patch from the new bytes back
    // to `oldBytes`. Oldest versions go first beyond 100 a file or 64 MiB. False, with `error`.
    bool KeepVersion(const std::string& path, std::span<const uint8_t> oldBytes, std::span<const uint8_t> newBytes,
                     std::string& error);

    struct Version {
        std::string file;
        int64_t time = 0;
        std::vector<int> levels;
        uint64_t bytesChanged = 0;
    };
    // The versions kept for `path`, newest first.
    std::vector<Version> History(const std::string& path) const;
    // The bytes of version `index` (of History's list), from the file's `current` bytes through each
    // newer version's patch. False, with `error`, when a patch is damaged or the file was changed
    // by another program since.
    bool VersionBytes(const std::string& path, std::span<const uint8_t> current, size_t index,
                      std::vector<uint8_t>& bytes, std::string& error) const;

private:
    void Heard(const DocumentNotice& notice);
    void Write(recovery::Kind kind, const JournalStep& step);
    void TurnOff(const std::string& why);
    std::string HistoryFolder(const std::string& path) const;

    std::string folder_;
    Document* doc_ = nullptr;
    Document::Subscription listening_;
    std::string path_;  // the file the steps are made on; empty: none
    recovery::Header header_;
    AppendFile file_;
    uint64_t revision_ = 0;
    size_t position_ = 0;
    bool unsynced_ = false;
    bool off_ = false;
    std::string warning_;
    std::set<int> levels_;
};

// One undoable step that makes the document hold a cartridge file's `bytes` (its program banks);
// false when they are no cartridge of the same layout. Used by File > History's "Open as edits".
bool BringBytesAsStep(Document& doc, std::span<const uint8_t> bytes, int level);
