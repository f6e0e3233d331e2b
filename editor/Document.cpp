#include "editor/Document.h"

#include <algorithm>

Document::Document() {
    cart.rom.AllocateBanks();
    cart.rom.writeHook = [this](size_t bank, size_t offset, uint8_t before, uint8_t after) {
        Written(bank, offset, before, after);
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

// Undo writes each step's bytes back in reverse order, redo in the order they were made; the
// notices follow, once every byte holds its final value.
void Document::ApplyStep(const JournalStep& step, bool undo) {
    const size_t count = step.changes.size();
    for (size_t i = 0; i < count; ++i) {
        const ByteChange& change = step.changes[undo ? count - 1 - i : i];
        cart.rom.PutBankByte(change.bank, change.offset, undo ? change.before : change.after);
    }
    if (cart.usable) {
        DocumentBatch batch(*this);
        for (const ByteChange& change : step.changes) Notify({DocumentNotice::Kind::Byte, change.bank, change.offset});
    }
    AnnounceSteps();
}
