// The journal of every byte the editor writes into the cartridge, grouped into edit steps that
// undo puts back and redo writes again.
//
// Steps [0, position) are applied; those after it can be redone until a new step drops them.
// A step records, per byte, the value before its first write and after its last one, so a long
// drag costs a few bytes; a step that ends with every byte as it began leaves nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct ByteChange {
    uint16_t offset;
    uint8_t bank;
    uint8_t before;
    uint8_t after;
};

struct JournalStep {
    int32_t level;  // the level shown when the step began
    std::span<const ByteChange> changes;
    std::string_view name;  // what the step did, for the user ("pędzel (14 pól)"); may be empty
};

class EditJournal {
public:
    // An empty journal whose current state counts as saved.
    void Clear();

    void BeginStep(int level);
    void Record(size_t bank, size_t offset, uint8_t before, uint8_t after);
    // A run of `count` bytes of one bank from `offset` on, as one record: `before` their values
    // before, `after` after. Bytes the open step changed already keep their first value.
    void RecordRange(size_t bank, size_t offset, const uint8_t* before, const uint8_t* after, size_t count);
    void EndStep();
    // Names the open step for the Edit menu and the notices; the last name given stays.
    void NameStep(std::string name);
    // How many bytes the open step has changed so far.
    size_t OpenStepChanges() const;
    // Closes the open step without keeping it, as if it never began; returns its bytes, which the
    // caller puts back.
    std::vector<ByteChange> DropStep();
    bool StepOpen() const { return open_; }

    bool CanUndo() const { return !open_ && position_ > 0; }
    bool CanRedo() const { return !open_ && position_ < steps_.size(); }
    // The step that undo or redo would apply next; only while CanUndo / CanRedo.
    JournalStep UndoStep() const { return Step(position_ - 1); }
    JournalStep RedoStep() const { return Step(position_); }
    void StepBack() { --position_; }
    void StepForward() { ++position_; }

    // The current state is what the last Open or Save as left in the file.
    void MarkSaved() { saved_ = position_; }
    bool HasUnsavedEdits() const { return position_ != saved_ || !pending_.empty(); }

    size_t StepCount() const { return steps_.size(); }
    size_t Position() const { return position_; }
    JournalStep StepAt(size_t index) const { return Step(index); }
    // Counts the steps kept since the last Clear: it changes when a new step is made, and not on
    // undo or redo.
    uint64_t Revision() const { return revision_; }
    size_t MemoryBytes() const;

private:
    struct StepStart {
        int32_t level;
        uint32_t first;  // index of its first change; it runs to the next step's first
        std::string name;
    };
    JournalStep Step(size_t index) const;
    // The open step's change of this byte, or null.
    ByteChange* Pending(size_t bank, size_t offset);

    std::vector<ByteChange> changes_;
    std::vector<StepStart> steps_;
    std::vector<ByteChange> pending_;  // the open step's bytes
    // Where each byte of a large open step is in pending_ (bank << 16 | offset): a brush stroke
    // writes cell after cell, and a search through the step for each would grow with its square.
    // Made up to date only when a byte is looked for, so a run recorded alone costs no lookups.
    std::unordered_map<uint32_t, uint32_t> pendingIndex_;
    uint32_t indexed_ = 0;  // pending_[0, indexed_) are in pendingIndex_
    size_t position_ = 0;
    size_t saved_ = 0;  // no longer reachable once a new step drops the step it names
    bool open_ = false;
    int32_t openLevel_ = 0;
    uint64_t revision_ = 0;
    std::string openName_;
};

