// One cartridge, its journal of edits and the notices of what changed in it. Every byte written
// into the cartridge (an edit, an undo, a redo) is announced to the listeners as the byte it
// changed, or as one range for a run written together; edits of many bytes come between a
// batch's begin and end, so a view can paint them together. Several views may listen to one
// document; each leaves by dropping its subscription.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "editor/EditJournal.h"
#include "editor/Notifier.h"
#include "rom/Cartridge.h"

struct DocumentNotice {
    enum class Kind {
        Byte,        // the byte at bank/offset may hold another value now
        Range,       // as Byte for each of the `length` bytes from bank/offset on
        BatchBegin,  // bytes follow that belong together (a fill, an undo); paint them at the end
        BatchEnd,
        Steps,       // the journal's steps or its saved mark changed: undo, redo, unsaved state
        Damaged,     // damaged data was met and reported: the cartridge is no longer usable
    };
    Kind kind;
    size_t bank = 0, offset = 0;
    size_t length = 1;  // of a Range
};

class Document {
public:
    using Listener = std::function<void(const DocumentNotice&)>;

    using Subscription = Notifier<DocumentNotice>::Subscription;

    Document();
    // The cartridge's write hook points here.
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Cartridge cart;
    EditJournal journal;
    // The level shown by the view that edits last; a write outside a step is recorded against it.
    int editedLevel = 0;

    [[nodiscard]] Subscription Listen(Listener listener) { return notices_.Listen(std::move(listener)); }

    // A batch: listeners hear BatchBegin, the bytes, then BatchEnd. Batches nest; only the
    // outermost is announced.
    void BeginBatch();
    void EndBatch();
    // The journal's steps changed (a step ended, an undo, a save).
    void AnnounceSteps();
    // The journal's step brackets and saved mark, announced.
    void BeginStep(int level) {
        editedLevel = level;
        journal.BeginStep(level);
    }
    void EndStep() {
        journal.EndStep();
        AnnounceSteps();
    }
    void MarkSaved() {
        journal.MarkSaved();
        AnnounceSteps();
    }

    // Zero banks, no usable cartridge, an empty journal; the listeners stay.
    void Reset();

    // Puts the bytes of a journal step back (undo) or again (redo) as one batch.
    void ApplyStep(const JournalStep& step, bool undo);

private:
    // Every write through the address map: into the journal (a write outside a step becomes a
    // step of its own), then announced.
    void Written(size_t bank, size_t offset, uint8_t before, uint8_t after);
    // The same for a run of one bank, as one journal record and one notice.
    void WrittenRange(size_t bank, size_t offset, const uint8_t* before, size_t count);
    // A Byte notice for one byte, a Range for more.
    void NotifyBytes(size_t bank, size_t offset, size_t length);
    void Notify(const DocumentNotice& notice) { notices_.Notify(notice); }

    Notifier<DocumentNotice> notices_;
    int batchDepth_ = 0;
};

// Begins a batch and ends it when it goes out of scope.
class DocumentBatch {
public:
    explicit DocumentBatch(Document& doc) : doc_(doc) { doc_.BeginBatch(); }
    ~DocumentBatch() { doc_.EndBatch(); }
    DocumentBatch(const DocumentBatch&) = delete;
    DocumentBatch& operator=(const DocumentBatch&) = delete;

private:
    Document& doc_;
};
