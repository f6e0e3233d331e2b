/*
 * Records document steps in a checksummed journal on disk, and keeps earlier saves of a cartridge
 * as a chain of patches. Document notices reach Heard, which works out from the step journal's
 * revision and position what was done and has Write append it. Begin has to name the cartridge
 * before steps can be written, Sync flushes what was appended, and Finish deletes the file.
 * Journals left behind are listed by Orphans and can be checked with Applies before Replay carries
 * them out. KeepVersion stores the patches, and VersionBytes walks them from the newest.
 */
#include "editor/Recovery.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <system_error>

#include "editor/Translate.h"
#include "rom/BpsPatch.h"
#include "rom/Utf8Names.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[] = "TAMLOJ1\n";
constexpr size_t kMagicSize = 8;
// One bank byte, two offset bytes, the old value and the new one. A record body with two changes
// is therefore 13 + 2 * 5 = 23 bytes, and 31 once Frame adds its length and checksum.
constexpr size_t kChangeSize = 5;
constexpr size_t kRecordFixed = 1 + 4 + 8;  // kind, level, time
constexpr char kJournalExt[] = ".journal";
constexpr char kHistoryMark[] = "tamloedit-history 1";
constexpr size_t kHistoryVersions = 100;
constexpr uint64_t kHistoryBytes = uint64_t(64) << 20;
// A cartridge file is read whole for its hash and its history; a cartridge is a sixteenth of this.
constexpr size_t kCartridgeLimit = size_t(16) << 20;

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Writes the low `bytes` bytes of value, lowest first, whatever the machine's own byte order:
// 0x1234 in two bytes becomes 34 12. Get reads the same order, so the two have to change together.
void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

uint64_t Get(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint64_t(p[i]) << (8 * i);
    return value;
}

// Length, body, then the CRC32 of both.
void Frame(std::vector<uint8_t>& out, const std::vector<uint8_t>& body) {
    const size_t start = out.size();
    Put(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    Put(out, BpsCrc32(out.data() + start, out.size() - start), 4);
}

// The body of the frame at `at`, when it is whole and its checksum holds; `at` moves past it.
bool Unframe(std::span<const uint8_t> bytes, size_t& at, size_t limit, std::span<const uint8_t>& body) {
    // `at` must not be past the end, or the subtraction wraps round. Eight bytes are the least a
    // frame takes, four of length and four of checksum, and having them keeps the subtraction in
    // the length check below from wrapping. For a 13-byte body with `at` on 8, the checksum lies
    // at 25 and `at` ends on 29.
    if (bytes.size() - at < 8) return false;
    const uint64_t length = Get(bytes.data() + at, 4);
    if (length > limit || length > bytes.size() - at - 8) return false;
    const size_t crcAt = at + 4 + size_t(length);
    if (uint32_t(Get(bytes.data() + crcAt, 4)) != BpsCrc32(bytes.data() + at, 4 + size_t(length))) return false;
    body = bytes.subspan(at + 4, size_t(length));
    at = crcAt + 4;
    return true;
}

std::string Hex32(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The name a path is known by in the state folder: absolute and tidied, as the journal names it.
std::string Canonical(const std::string& path) {
    // This tidies the text without following links, which is why SamePath also asks SameFile. A
    // relative path is completed with the current folder, so the result depends on that folder.
    std::error_code error;
    fs::path p = fs::absolute(PathFromUtf8(path), error);
    if (error) return path;
    return Utf8FromPath(p.lexically_normal());
}

bool SamePath(const std::string& a, const std::string& b) { return Canonical(a) == Canonical(b) || SameFile(a, b); }

std::string RandomTag() {
    std::random_device device;
    return Hex32(device());
}

bool RegularFile(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

}  // namespace

std::string StateFolder() {
#ifdef _WIN32
    if (const char* local = std::getenv("LOCALAPPDATA"); local && *local) return std::string(local) + "\\tamloedit";
    return {};
#else
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') return std::string(state) + "/tamloedit";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/state/tamloedit";
    return {};
#endif
}

std::string LocalTimeText(int64_t unixSeconds) {
    const std::time_t t = std::time_t(unixSeconds);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &t) != 0) return "?";
#else
    if (!localtime_r(&t, &local)) return "?";
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

namespace recovery {

std::vector<uint8_t> EncodeHeader(const Header& header) {
    std::vector<uint8_t> body;
    Put(body, header.fileSize, 8);
    Put(body, header.fileCrc, 4);
    Put(body, uint64_t(header.began), 8);
    body.insert(body.end(), header.path.begin(), header.path.end());
    std::vector<uint8_t> out(kMagic, kMagic + kMagicSize);
    Frame(out, body);
    return out;
}

std::vector<uint8_t> EncodeRecord(const Record& record) {
    std::vector<uint8_t> body;
    body.reserve(kRecordFixed + record.changes.size() * kChangeSize);
    Put(body, uint8_t(record.kind), 1);
    Put(body, uint32_t(record.level), 4);
    Put(body, uint64_t(record.time), 8);
    for (const ByteChange& c : record.changes) {
        body.push_back(c.bank);
        Put(body, c.offset, 2);
        body.push_back(c.before);
        body.push_back(c.after);
    }
    std::vector<uint8_t> out;
    Frame(out, body);
    return out;
}

// Fills a local Contents and moves it out at the end, so on failure the caller's is unchanged. A
// bad start or header fails the whole read, whereas a bad record ends it with damagedTail set and
// the records before it kept, which is the state an append cut short leaves.
bool ReadJournal(std::span<const uint8_t> bytes, Contents& contents, std::string& error) {
    Contents found;
    if (bytes.size() < kMagicSize || std::memcmp(bytes.data(), kMagic, kMagicSize) != 0) {
        error = "not a recovery journal";
        return false;
    }
    size_t at = kMagicSize;
    std::span<const uint8_t> body;
    constexpr size_t kHeaderFixed = 8 + 4 + 8;
    if (!Unframe(bytes, at, 64 * 1024, body) || body.size() < kHeaderFixed) {
        error = "the journal's header is damaged";
        return false;
    }
    found.header.fileSize = Get(body.data(), 8);
    found.header.fileCrc = uint32_t(Get(body.data() + 8, 4));
    found.header.began = int64_t(Get(body.data() + 12, 8));
    found.header.path.assign(body.begin() + kHeaderFixed, body.end());
    while (at < bytes.size()) {
        // Nothing after the first bad record is looked at, since its length cannot be relied on to
        // find the next one. The body must be 13 bytes plus a multiple of five: 23 passes, 24 does
        // not.
        if (!Unframe(bytes, at, kMaxRecordBytes, body) || body.size() < kRecordFixed ||
            (body.size() - kRecordFixed) % kChangeSize != 0 || body[0] < 1 || body[0] > 3) {
            found.damagedTail = true;
            break;
        }
        Record record;
        record.kind = Kind(body[0]);
        record.level = int32_t(uint32_t(Get(body.data() + 1, 4)));
        record.time = int64_t(Get(body.data() + 5, 8));
        const size_t count = (body.size() - kRecordFixed) / kChangeSize;
        record.changes.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = body.data() + kRecordFixed + i * kChangeSize;
            // The file has the bank first and then the offset, while ByteChange takes the offset
            // first.
            record.changes[i] = {uint16_t(Get(p + 1, 2)), p[0], p[3], p[4]};
        }
        found.records.push_back(std::move(record));
    }
    contents = std::move(found);
    return true;
}

// Plays the records through without writing to rom and checks that each byte holds what the change
// expects: its `before`, or its `after` for an undo. WriteStep indexes the banks without a check
// of its own, so this has to have passed on the same bytes before Replay runs. When it fails,
// `why` names the record, counting from 1.
bool Applies(const RomImage& rom, const std::vector<Record>& records, std::string* why) {
    // What each byte holds once the records before are applied; the banks themselves stay.
    std::map<uint32_t, uint8_t> held;
    for (size_t r = 0; r < records.size(); ++r) {
        const Record& record = records[r];
        const bool undo = record.kind == Kind::Undo;
        for (size_t i = 0; i < record.changes.size(); ++i) {
            // An undo puts the step's bytes back from its last to its first.
            const ByteChange& c = record.changes[undo ? record.changes.size() - 1 - i : i];
            if (c.bank >= rom.banks.size() || c.offset >= rom.banks[c.bank].size()) {
                if (why) *why = Localized("zmiana %1 dotyczy bajtu spoza kartridża", {std::to_string(r + 1)});
                return false;
            }
            // The offset fills the low 16 bits and the bank those above, so no two bytes share a
            // key: bank 2, offset 0x0134 gives 0x00020134.
            const uint32_t key = uint32_t(c.bank) << 16 | c.offset;
            const auto found = held.find(key);
            const uint8_t now = found != held.end() ? found->second : rom.banks[c.bank][c.offset];
            const uint8_t expected = undo ? c.after : c.before;
            if (now != expected) {
                if (why) {
                    const auto hex = [](unsigned value, int digits) {
                        char text[16];
                        std::snprintf(text, sizeof text, "0x%0*X", digits, value);
                        return std::string(text);
                    };
                    *why = Localized("zmiana %1 oczekuje %2 w banku %3 pod %4, a jest tam %5",
                                     {std::to_string(r + 1), hex(expected, 2), std::to_string(c.bank), hex(c.offset, 4), hex(now, 2)});
                }
                return false;
            }
            held[key] = undo ? c.before : c.after;
        }
    }
    return true;
}

namespace {

bool SameChanges(std::span<const ByteChange> a, const std::vector<ByteChange>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const ByteChange& x, const ByteChange& y) {
               return x.bank == y.bank && x.offset == y.offset && x.before == y.before && x.after == y.after;
           });
}

// A step of its own that writes each change's `after` (or `before`, for an undo).
void WriteStep(Document& doc, const Record& record, bool undo) {
    doc.BeginStep(record.level);
    const size_t count = record.changes.size();
    for (size_t i = 0; i < count; ++i) {
        // The reverse order matters when one step writes a byte twice. With 5 to 7 and then 7 to
        // 9, undoing from the end writes 7 and then 5; from the front it would finish on 7.
        const ByteChange& c = record.changes[undo ? count - 1 - i : i];
        const uint8_t before = doc.cart.rom.banks[c.bank][c.offset];
        const uint8_t after = undo ? c.before : c.after;
        doc.cart.rom.PutBankByte(c.bank, c.offset, after);
        if (doc.cart.rom.writeHook) doc.cart.rom.writeHook(c.bank, c.offset, before, after);
    }
    doc.EndStep();
}

}  // namespace

// An undo or redo record becomes a real step back or forward when the document's neighbouring step
// has exactly its changes. Otherwise, as when the undone step was made before the recovery journal
// began, its bytes are written as a new step: the cartridge comes out the same and the undo
// history differs.
void Replay(Document& doc, const std::vector<Record>& records) {
    DocumentBatch batch(doc);
    for (const Record& record : records) {
        EditJournal& journal = doc.journal;
        if (record.kind == Kind::Undo && journal.CanUndo() && SameChanges(journal.UndoStep().changes, record.changes)) {
            const JournalStep step = journal.UndoStep();
            journal.StepBack();
            doc.ApplyStep(step, true);
        } else if (record.kind == Kind::Redo && journal.CanRedo() && SameChanges(journal.RedoStep().changes, record.changes)) {
            const JournalStep step = journal.RedoStep();
            journal.StepForward();
            doc.ApplyStep(step, false);
        } else {
            WriteStep(doc, record, record.kind == Kind::Undo);
        }
    }
}

}  // namespace recovery

// Loads the bytes into a separate image first, so a version of another layout is refused with the
// document unchanged. Bytes equal in both are passed over and the rest are written inside one
// step, so a single undo takes the whole version back.
bool BringBytesAsStep(Document& doc, std::span<const uint8_t> bytes, int level) {
    RomImage version;
    version.AllocateBanks();
    version.LoadCartridgeBytes(bytes.data(), bytes.size());
    if (version.banks.size() != doc.cart.rom.banks.size()) return false;
    // The file's bytes beyond the banks (its header, the tiles) are the same cartridge's: a
    // version of another layout would not load as one.
    if (version.CartridgeBytes().size() != bytes.size()) return false;
    DocumentBatch batch(doc);
    doc.BeginStep(level);
    for (size_t b = 0; b < version.banks.size(); ++b) {
        std::vector<uint8_t>& bank = doc.cart.rom.banks[b];
        if (version.banks[b].size() != bank.size()) continue;
        for (size_t o = 0; o < bank.size(); ++o) {
            const uint8_t before = bank[o], after = version.banks[b][o];
            if (before == after) continue;
            bank[o] = after;
            if (doc.cart.rom.writeHook) doc.cart.rom.writeHook(b, o, before, after);
        }
    }
    doc.EndStep();
    return true;
}

RecoveryJournal::RecoveryJournal(std::string folder) : folder_(std::move(folder)), off_(folder_.empty()) {}

void RecoveryJournal::Attach(Document& doc) {
    doc_ = &doc;
    // The callback holds this object's address, so the object must stay in place for as long as
    // listening_ is kept.
    listening_ = doc.Listen([this](const DocumentNotice& notice) { Heard(notice); });
}

void RecoveryJournal::Begin(const std::string& path) {
    // The old file is closed but not deleted; Finish does that, and has to come first when its
    // records are no longer wanted.
    file_.Close();
    unsynced_ = false;
    levels_.clear();
    path_ = path.empty() ? std::string() : Canonical(path);
    header_ = {};
    // Steps already in the document's journal are taken as known, so Heard reports what happens
    // from here on. No file exists yet: Write creates it with the first step.
    if (doc_) {
        revision_ = doc_->journal.Revision();
        position_ = doc_->journal.Position();
    }
    if (path_.empty() || off_) return;
    FileBytes bytes;
    std::string error;
    // A file that cannot be read back has no hash: its journal names size 0 and checks bytes alone.
    if (ReadWholeFile(path, bytes, error, kCartridgeLimit)) {
        header_.fileSize = bytes.size();
        header_.fileCrc = BpsCrc32(bytes.data(), bytes.size());
    }
    header_.path = path_;
    header_.began = Now();
}

void RecoveryJournal::Finish() {
    if (file_.IsOpen()) {
        const std::string path = file_.Path();
        file_.Close();
        std::error_code error;
        fs::remove(PathFromUtf8(path), error);
    }
    unsynced_ = false;
}

// True says that a flush was tried, not that it worked: a failure shows through TurnOff. False
// means there was nothing new to flush or no open file.
bool RecoveryJournal::Sync() {
    if (!unsynced_ || !file_.IsOpen()) return false;
    unsynced_ = false;
    std::string error, reason;
    if (!file_.Sync(error, &reason)) TurnOff(error);
    return true;
}

// The first reason is kept and later ones are ignored. Begin does not switch the journal on again,
// and the file stays on disk with the records already in it.
void RecoveryJournal::TurnOff(const std::string& why) {
    if (off_) return;
    off_ = true;
    file_.Close();
    warning_ = why;
}

// Compares the step journal with the revision and position seen last. A changed revision counts as
// a new step, found just below the position. With the same revision the position alone has moved:
// from 5 to 3 writes undos for steps 4 and 3, from 3 to 5 writes redos for steps 3 and 4.
void RecoveryJournal::Heard(const DocumentNotice& notice) {
    if (notice.kind != DocumentNotice::Kind::Steps || !doc_) return;
    const EditJournal& journal = doc_->journal;
    const uint64_t revision = journal.Revision();
    const size_t position = journal.Position();
    if (revision < revision_ || position > journal.StepCount()) {
        // The journal was cleared (a file opened, the session reset): Begin follows.
        revision_ = revision;
        position_ = position;
        return;
    }
    if (revision != revision_) {
        if (position > 0) Write(recovery::Kind::Edit, journal.StepAt(position - 1));
    } else {
        for (size_t p = position_; p > position; --p) Write(recovery::Kind::Undo, journal.StepAt(p - 1));
        for (size_t p = position_; p < position; ++p) Write(recovery::Kind::Redo, journal.StepAt(p));
    }
    revision_ = revision;
    position_ = position;
}

void RecoveryJournal::Write(recovery::Kind kind, const JournalStep& step) {
    // Noted even when the journal is off or has no path, because KeepVersion lists these levels
    // with the version it stores.
    levels_.insert(step.level);
    if (off_ || path_.empty()) return;
    // ReadJournal passes the same limit to Unframe and would take a longer record for the damaged
    // end of the file.
    if (step.changes.size() > (recovery::kMaxRecordBytes - kRecordFixed) / kChangeSize) return;
    std::string error, reason;
    // The file is made with the first step, so a session without edits leaves none. Its name joins
    // a checksum of the path, the time Begin ran and a random tag, which keeps two sessions on one
    // cartridge in different files.
    if (!file_.IsOpen()) {
        std::error_code made;
        const fs::path folder = PathFromUtf8(folder_) / "recovery";
        fs::create_directories(folder, made);
        const std::string name = Hex32(BpsCrc32(reinterpret_cast<const uint8_t*>(path_.data()), path_.size())) + "-" +
                                 std::to_string(header_.began) + "-" + RandomTag() + kJournalExt;
        const std::string path = Utf8FromPath(folder / name);
        const std::vector<uint8_t> header = recovery::EncodeHeader(header_);
        if (!file_.Create(path, error, &reason) || !file_.Append(header.data(), header.size(), error, &reason)) {
            if (file_.IsOpen()) Finish();
            TurnOff(error);
            return;
        }
    }
    recovery::Record record{kind, step.level, Now(), {step.changes.begin(), step.changes.end()}};
    const std::vector<uint8_t> bytes = recovery::EncodeRecord(record);
    if (!file_.Append(bytes.data(), bytes.size(), error, &reason)) {
        TurnOff(error);
        return;
    }
    unsynced_ = true;
}

// Gives the readable journals that hold at least one record, the one with the latest last record
// first; an empty path asks for those of every cartridge. This object's own file and those locked
// by another are left out, as they are still in use.
std::vector<FoundJournal> RecoveryJournal::Orphans(const std::string& path) const {
    std::vector<FoundJournal> found;
    if (folder_.empty()) return found;
    std::error_code error;
    const fs::path folder = PathFromUtf8(folder_) / "recovery";
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path file = it->path();
        if (file.extension() != kJournalExt || !RegularFile(file)) continue;
        const std::string name = Utf8FromPath(file);
        if (name == file_.Path() || LockedByOther(name)) continue;
        FileBytes bytes;
        std::string message;
        FoundJournal journal;
        if (!ReadWholeFile(name, bytes, message, recovery::kMaxJournalBytes)) continue;
        if (!recovery::ReadJournal(bytes, journal.contents, message) || journal.contents.records.empty()) continue;
        if (!path.empty() && !SamePath(journal.contents.header.path, path)) continue;
        journal.file = name;
        journal.lastTime = journal.contents.records.back().time;
        found.push_back(std::move(journal));
    }
    std::sort(found.begin(), found.end(), [](const FoundJournal& a, const FoundJournal& b) { return a.lastTime > b.lastTime; });
    return found;
}

std::string RecoveryJournal::AsideFolder() const { return Utf8FromPath(PathFromUtf8(folder_) / "set-aside"); }

std::string RecoveryJournal::SetAside(const std::string& journal, std::string& error) const {
    std::error_code code;
    const fs::path aside = PathFromUtf8(AsideFolder());
    fs::create_directories(aside, code);
    const fs::path target = aside / PathFromUtf8(journal).filename();
    fs::rename(PathFromUtf8(journal), target, code);
    if (code) {
        error = journal + ": " + code.message();
        return {};
    }
    // Its age counts from being set aside.
    fs::last_write_time(target, fs::file_time_type::clock::now(), code);
    return Utf8FromPath(target);
}

void RecoveryJournal::Drop(const std::string& journal) const {
    std::error_code error;
    fs::remove(PathFromUtf8(journal), error);
}

void RecoveryJournal::DropOldAside(int days) const {
    if (folder_.empty()) return;
    std::error_code error;
    const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24 * days);
    for (fs::directory_iterator it(PathFromUtf8(AsideFolder()), error), end; !error && it != end; it.increment(error)) {
        std::error_code e;
        // When the time cannot be read the call returns the smallest time there is, which would
        // pass as old; the test of e keeps such a file.
        if (it->path().extension() == kJournalExt && RegularFile(it->path()) && fs::last_write_time(it->path(), e) < limit && !e)
            fs::remove(it->path(), e);
    }
}

// Joins a checksum of the canonical path to the tidied file name, so cartridges of the same name
// in different folders are told apart: "my map.bin" gives eight hex digits and then "-my_map.bin".
// Two paths could still share both parts, so History also compares the path stored in each patch.
std::string RecoveryJournal::HistoryFolder(const std::string& path) const {
    const std::string canonical = Canonical(path);
    const std::string name = Utf8FromPath(PathFromUtf8(canonical).filename());
    std::string tidy;
    for (char c : name) tidy += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
    const uint32_t hash = BpsCrc32(reinterpret_cast<const uint8_t*>(canonical.data()), canonical.size());
    return Utf8FromPath(PathFromUtf8(folder_) / "history" / (Hex32(hash) + "-" + tidy.substr(0, 64)));
}

// Stores the bytes a save replaces as a patch from newBytes back to oldBytes. The chain starts at
// the file as it stands after the save, so newBytes must be exactly what was saved; each older
// patch works on the result of the next newer one.
bool RecoveryJournal::KeepVersion(const std::string& path, std::span<const uint8_t> oldBytes,
                                  std::span<const uint8_t> newBytes, std::string& error) {
    if (folder_.empty()) {
        error = "no state folder";
        return false;
    }
    // Bytes that one side lacks count as changed: 100 old and 104 new bytes with 3 differences in
    // the first 100 give 7. When nothing changed, nothing is written and the result is still true.
    uint64_t changed = uint64_t(std::max(oldBytes.size(), newBytes.size()) - std::min(oldBytes.size(), newBytes.size()));
    for (size_t i = 0; i < std::min(oldBytes.size(), newBytes.size()); ++i) changed += oldBytes[i] != newBytes[i];
    if (changed == 0) return true;
    std::ostringstream meta;
    const int64_t time = Now();
    meta << kHistoryMark << "\npath " << Canonical(path) << "\ntime " << time << "\nbytes " << changed << "\nlevels";
    for (int level : levels_) meta << ' ' << level;
    meta << '\n';
    std::vector<uint8_t> patch;
    if (!MakeBps(newBytes, oldBytes, patch, error, meta.str())) return false;
    const fs::path folder = PathFromUtf8(HistoryFolder(path));
    std::error_code code;
    fs::create_directories(folder, code);
    // Names sort by time to the millisecond, each after the newest kept (two saves in one
    // millisecond, or a clock set back), so the chain of patches keeps its order.
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
    if (const std::vector<Version> kept = History(path); !kept.empty()) {
        const std::string newest = Utf8FromPath(PathFromUtf8(kept.front().file).filename());
        ms = std::max(ms, std::atoll(newest.substr(0, 16).c_str()) + 1);
    }
    char stamp[32];
    // Padded to 16 digits so that names compare as text in the order of their numbers; the 16
    // characters read from the newest name above have to match this width.
    std::snprintf(stamp, sizeof stamp, "%016lld", ms);
    const std::string file = Utf8FromPath(folder / (std::string(stamp) + "-" + RandomTag() + ".bps"));
    std::string reason;
    if (!ReplaceFile(file, patch, error, &reason, LinkRule::Replace)) return false;
    // The oldest versions beyond the limits go.
    std::vector<Version> versions = History(path);
    uint64_t total = 0;
    size_t keep = 0;
    // Versions go from the oldest end, as each is rebuilt through the newer patches and a gap
    // would cut off those behind it. The count limit lets indexes 0 to 99 stay.
    for (; keep < versions.size(); ++keep) {
        std::error_code e;
        total += fs::file_size(PathFromUtf8(versions[keep].file), e);
        if (keep >= kHistoryVersions || total > kHistoryBytes) break;
    }
    // Starting at 1 or later keeps the newest version even when it alone is over the byte limit.
    for (size_t i = std::max<size_t>(keep, 1); i < versions.size(); ++i) fs::remove(PathFromUtf8(versions[i].file), code);
    return true;
}

std::vector<RecoveryJournal::Version> RecoveryJournal::History(const std::string& path) const {
    std::vector<Version> versions;
    if (folder_.empty()) return versions;
    const std::string canonical = Canonical(path);
    std::error_code error;
    for (fs::directory_iterator it(PathFromUtf8(HistoryFolder(path)), error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".bps" || !RegularFile(it->path())) continue;
        const std::string file = Utf8FromPath(it->path());
        FileBytes bytes;
        std::string message;
        BpsInfo info;
        if (!ReadWholeFile(file, bytes, message, kPatchMaxFileSize) || !ReadBpsInfo(bytes, info, message)) continue;
        std::istringstream meta(std::string(bytes.begin() + std::ptrdiff_t(info.metadataAt),
                                            bytes.begin() + std::ptrdiff_t(info.metadataAt + info.metadataSize)));
        std::string line;
        if (!std::getline(meta, line) || line != kHistoryMark) continue;
        Version version;
        version.file = file;
        bool samePath = false;
        while (std::getline(meta, line)) {
            std::istringstream words(line);
            std::string key;
            words >> key;
            // Taken from the line and not word by word, as a path may hold spaces; "path " is 5
            // characters. Without a matching path line the version is left out.
            if (key == "path") samePath = line.size() > 5 && line.substr(5) == canonical;
            if (key == "time") words >> version.time;
            if (key == "bytes") words >> version.bytesChanged;
            if (key == "levels") {
                for (int level; words >> level && version.levels.size() < 256;) version.levels.push_back(level);
            }
        }
        if (samePath) versions.push_back(std::move(version));
    }
    // Their names begin with the time of the save, to the millisecond.
    std::sort(versions.begin(), versions.end(), [](const Version& a, const Version& b) { return a.file > b.file; });
    return versions;
}

// Index 0 is what the latest stored save replaced, and index 2 takes three patches, 0, 1 and 2,
// each applied to the result of the one before. `current` must be the bytes the newest patch was
// made from. `bytes` is set once the last patch has worked, so a failure leaves it as it was.
bool RecoveryJournal::VersionBytes(const std::string& path, std::span<const uint8_t> current, size_t index,
                                   std::vector<uint8_t>& bytes, std::string& error) const {
    const std::vector<Version> versions = History(path);
    if (index >= versions.size()) {
        error = "no such version";
        return false;
    }
    std::vector<uint8_t> version(current.begin(), current.end());
    for (size_t i = 0; i <= index; ++i) {
        FileBytes patch;
        std::vector<uint8_t> older;
        if (!ReadWholeFile(versions[i].file, patch, error, kPatchMaxFileSize) || !ApplyBps(version, patch, older, error)) {
            error = versions[i].file + ": " + error;
            return false;
        }
        version = std::move(older);
    }
    bytes = std::move(version);
    return true;
}
