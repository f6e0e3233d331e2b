#include "editor/Document.h"

#include <algorithm>

Document::Document() {
    cart.rom.AllocateBanks();
    cart.rom.writeHook = [this](size_t bank, size_t offset, uint8_t before, uint8_t after) {
        Written(bank, offset, before, after);
    };
    cart.rom.rangeHook = [this](size_t bank, size_t offset, const uint8_t* before, size_t count) {
        WrittenRange(bank, offset, before, count);
    };
    cart.damaged = [this] { Notify({DocumentNotice::Kind::Damaged}); };
}

void Document::BeginBatch() {
    if (batchDepth_++ == 0) Notify({DocumentNotice::Kind::BatchBegin});
}

void Document::EndBatch() {
    if (batchDepth_ > 0 && --batchDepth_ == 0) Notify({DocumentNotice::Kind::BatchEnd});
}

void Document::AnnounceSteps() { Notify({DocumentNotice::Kind::Steps}); }

void Document::Reset() {
    for (auto& bank : cart.rom.banks) std::fill(bank.begin(), bank.end(), uint8_t(0));
    cart.usable = false;
    journal.Clear();
    editedLevel = 0;
    AnnounceSteps();
}

void Document::Written(size_t bank, size_t offset, uint8_t before, uint8_t after) {
    const bool alone = !journal.StepOpen();
    if (alone) journal.BeginStep(editedLevel);
    journal.Record(bank, offset, before, after);
    if (alone) journal.EndStep();
    // A byte written again with its own value changes nothing the views show (drags do this
    // every cycle).
    if (before != after) Notify({DocumentNotice::Kind::Byte, bank, offset});
    if (alone && before != after) AnnounceSteps();
}

void Document::WrittenRange(size_t bank, size_t offset, const uint8_t* before, size_t count) {
    if (count == 0) return;
    const uint8_t* after = cart.rom.banks[bank].data() + offset;
    const bool alone = !journal.StepOpen();
    if (alone) journal.BeginStep(editedLevel);
    journal.RecordRange(bank, offset, before, after, count);
    if (alone) journal.EndStep();
    // Only the part that changed is announced, as for single bytes.
    size_t first = 0, end = count;
    while (first < end && before[first] == after[first]) ++first;
    while (end > first && before[end - 1] == after[end - 1]) --end;
    if (first == end) return;
    NotifyBytes(bank, offset + first, end - first);
    if (alone) AnnounceSteps();
}

void Document::NotifyBytes(size_t bank, size_t offset, size_t length) {
    if (length == 1) {
        Notify({DocumentNotice::Kind::Byte, bank, offset});
    } else {
        Notify({DocumentNotice::Kind::Range, bank, offset, length});
    }
}

// Undo writes each step's bytes back in reverse order, redo in the order they were made; the
// notices follow, once every byte holds its final value, a run of neighbouring bytes (a fill's
// row) as one range.
void Document::ApplyStep(const JournalStep& step, bool undo) {
    const size_t count = step.changes.size();
    for (size_t i = 0; i < count; ++i) {
        const ByteChange& change = step.changes[undo ? count - 1 - i : i];
        cart.rom.PutBankByte(change.bank, change.offset, undo ? change.before : change.after);
    }
    if (cart.usable) {
        DocumentBatch batch(*this);
        for (size_t i = 0; i < count;) {
            size_t n = 1;
            while (i + n < count && step.changes[i + n].bank == step.changes[i].bank &&
                   step.changes[i + n].offset == step.changes[i].offset + n) {
                ++n;
            }
            NotifyBytes(step.changes[i].bank, step.changes[i].offset, n);
            i += n;
        }
    }
    AnnounceSteps();
}
