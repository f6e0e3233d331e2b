// Undo and redo of the journal's steps, shown on the level they were made on.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorSession.h"

bool EditorSession::CanUndo() const { return Usable() && doc_.journal.CanUndo(); }

bool EditorSession::CanRedo() const { return Usable() && doc_.journal.CanRedo(); }

bool EditorSession::Undo() {
    if (!CanUndo()) return false;
    const JournalStep step = doc_.journal.UndoStep();
    doc_.journal.StepBack();
    ApplyStep(step, true);
    return true;
}

bool EditorSession::Redo() {
    if (!CanRedo()) return false;
    const JournalStep step = doc_.journal.RedoStep();
    doc_.journal.StepForward();
    ApplyStep(step, false);
    return true;
}

void EditorSession::ApplyStep(const JournalStep& step, bool undo) {
    // A step of another level first shows that level, so the user sees what changes.
    if (step.level != Level()) ShowLevel(step.level);
    // The document announces the step's bytes as one batch, painted together.
    doc_.ApplyStep(step, undo);
}
