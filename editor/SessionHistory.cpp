// Undo and redo of the journal's steps, shown on the level they were made on.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "editor/Translate.h"

bool EditorSession::CanUndo() const { return Usable() && doc_.journal.CanUndo(); }

bool EditorSession::CanRedo() const { return Usable() && doc_.journal.CanRedo(); }

namespace {
// Steps made before steps had names, or by a write outside any command, are still named.
std::string StepName(const JournalStep& step) { return step.name.empty() ? Localized("zmiana") : std::string(step.name); }
}  // namespace

std::string EditorSession::UndoName() const { return CanUndo() ? StepName(doc_.journal.UndoStep()) : std::string(); }

std::string EditorSession::RedoName() const { return CanRedo() ? StepName(doc_.journal.RedoStep()) : std::string(); }

bool EditorSession::Undo() {
    if (!CanUndo()) return false;
    const JournalStep step = doc_.journal.UndoStep();
    const std::string name = StepName(step);
    doc_.journal.StepBack();
    ApplyStep(step, true);
    // Whatever the notice said named the edit now taken back.
    SetNotice(Localized("Cofnięto:") + " " + name);
    return true;
}

bool EditorSession::Redo() {
    if (!CanRedo()) return false;
    const JournalStep step = doc_.journal.RedoStep();
    const std::string name = StepName(step);
    doc_.journal.StepForward();
    ApplyStep(step, false);
    SetNotice(Localized("Przywrócono:") + " " + name);
    return true;
}

void EditorSession::ApplyStep(const JournalStep& step, bool undo) {
    // A step of another level first shows that level, so the user sees what changes.
    if (step.level != Level()) ShowLevel(step.level);
    // The document announces the step's bytes as one batch, painted together.
    doc_.ApplyStep(step, undo);
}
