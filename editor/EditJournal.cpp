/*
 * Collects the byte writes of one edit step and keeps finished steps for undo and redo. Writes
 * gather in pending_ between BeginStep and EndStep; EndStep appends them to the flat changes_
 * array, and steps_ marks where each step begins there. The journal itself writes nothing to the
 * cartridge: Step hands out views of the stored bytes.
 */
#include "editor/EditJournal.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
// No position reaches this value, so HasUnsavedEdits stays true until MarkSaved or Clear.
constexpr size_t kUnreachable = std::numeric_limits<size_t>::max();
}  // namespace

// Swapped rather than assigned: a moved-from short text keeps the old one's memory, which would
// outlive the journal it belonged to.
void EditJournal::Clear() {
    EditJournal fresh;
    std::swap(*this, fresh);
}

void EditJournal::BeginStep(int level) {
    // A step still open is kept as its own step, not dropped.
    if (open_) EndStep();
    open_ = true;
    openLevel_ = level;
    openName_.clear();
    pending_.clear();
    pendingIndex_.clear();
    indexed_ = 0;
}

// The returned pointer leads into pending_ and holds only until the next push_back.
ByteChange* EditJournal::Pending(size_t bank, size_t offset) {
    constexpr size_t kSearchedSteps = 32;  // smaller steps (a drag's few bytes) are searched
    if (pending_.size() < kSearchedSteps) {
        for (ByteChange& change : pending_) {
            if (change.bank == bank && change.offset == offset) return &change;
        }
        return nullptr;
    }
    for (; indexed_ < pending_.size(); ++indexed_) {
        // Bank 3, offset 0x0010 gives the key 0x00030010.
        pendingIndex_.emplace(uint32_t(pending_[indexed_].bank) << 16 | pending_[indexed_].offset, indexed_);
    }
    const auto found = pendingIndex_.find(uint32_t(bank) << 16 | uint32_t(offset));
    return found == pendingIndex_.end() ? nullptr : &pending_[found->second];
}

void EditJournal::Record(size_t bank, size_t offset, uint8_t before, uint8_t after) {
    if (ByteChange* change = Pending(bank, offset)) {
        change->after = after;
        return;
    }
    pending_.push_back({uint16_t(offset), uint8_t(bank), before, after});
}

void EditJournal::RecordRange(size_t bank, size_t offset, const uint8_t* before, const uint8_t* after, size_t count) {
    // The first run of a step (a fill, a block placed) meets no byte of its own step.
    const bool fresh = pending_.empty();
    if (fresh) pending_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        ByteChange* change = fresh ? nullptr : Pending(bank, offset + i);
        if (change) {
            change->after = after[i];
        } else {
            pending_.push_back({uint16_t(offset + i), uint8_t(bank), before[i], after[i]});
        }
    }
}

void EditJournal::EndStep() {
    if (!open_) return;
    open_ = false;
    pendingIndex_.clear();
    indexed_ = 0;
    // Removal shifts the later entries, so positions kept in pendingIndex_ would be wrong; it was
    // cleared above.
    std::erase_if(pending_, [](const ByteChange& c) { return c.before == c.after; });
    // A step without net change returns before the redo steps are dropped.
    if (pending_.empty()) return;
    if (position_ < steps_.size()) {
        // With 5 steps and position 3, steps 3 and 4 go. Their bytes go first, as steps_[3].first
        // is needed to find them.
        changes_.resize(steps_[position_].first);
        steps_.resize(position_);
        if (saved_ > position_) saved_ = kUnreachable;
    }
    // The start index is read before the insert below moves the end of changes_.
    steps_.push_back({openLevel_, uint32_t(changes_.size()), std::move(openName_)});
    changes_.insert(changes_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    ++position_;
    ++revision_;
}

void EditJournal::NameStep(std::string name) {
    if (open_) openName_ = std::move(name);
}

size_t EditJournal::OpenStepChanges() const {
    return size_t(std::count_if(pending_.begin(), pending_.end(), [](const ByteChange& c) { return c.before != c.after; }));
}

std::vector<ByteChange> EditJournal::DropStep() {
    open_ = false;
    openName_.clear();
    pendingIndex_.clear();
    indexed_ = 0;
    return std::exchange(pending_, {});
}

// The span and name point into the journal, so a later EndStep or Clear can invalidate them.
JournalStep EditJournal::Step(size_t index) const {
    const size_t first = steps_[index].first;
    const size_t end = index + 1 < steps_.size() ? steps_[index + 1].first : changes_.size();
    return {steps_[index].level, std::span<const ByteChange>(changes_).subspan(first, end - first), steps_[index].name};
}

size_t EditJournal::MemoryBytes() const {
    size_t names = 0;
    for (const StepStart& step : steps_) names += step.name.capacity() > 15 ? step.name.capacity() : 0;
    return sizeof *this + changes_.capacity() * sizeof(ByteChange) + steps_.capacity() * sizeof(StepStart) +
           names +
           pending_.capacity() * sizeof(ByteChange);
}
