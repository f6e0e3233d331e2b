/*
 * Sets up and tears down the editor's global state. The constructor resets that state, then
 * installs the hooks and builds the widgets; the destructor resets it and removes the hooks. As
 * the state is global, a second session would reset the first one's.
 */
#include "editor/EditorSession.h"

#include "editor/EditJournal.h"
#include "editor/Editor.h"
#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "objects/Enemy.h"
#include "objects/KindTable.h"
#include "objects/ObjectList.h"
#include "rom/RomImage.h"
#include "widgets/WidgetSet.h"

void ResetEditorState() {
    widgetSet = WidgetSet{};
    romImage = RomImage{};
    patternTables = PatternTables{};
    levelState = LevelState{};
    squaresList = SquaresList(10);
    objectList = ObjectList{};
    for (const KindRow& row : ObjectKinds()) {
        // Grab state lives in the kinds themselves, so a new objectList alone would not clear it.
        row.kind->grabOffsetX = row.kind->grabOffsetY = row.kind->dragging = row.kind->grabbedPart = 0;
    }
    pointerState = PointerState{};
    cartridgeUsable = false;
    editJournal.Clear();
}

void RestartEditor() {
    ResetEditorState();
    BuildWidgets();
}

EditorSession::EditorSession(MessageBoxHook messages, Screen screen) {
    ResetEditorState();
    if (screen == Screen::Owned) {
        screen_ = CreateScreenSurface();
        screenSurface = screen_.get();
    }
    SetMessageBoxHook(messages);
    SetClearScreenHook(ClearScreen);
    SetByteWriteHook(RecordByteWrite);
    BuildWidgets();
}

EditorSession::~EditorSession() {
    ResetEditorState();
    SetMessageBoxHook(nullptr);
    SetClearScreenHook(nullptr);
    SetByteWriteHook(nullptr);
    // Only the session's own surface is forgotten, since screen_ frees it next; a lent one stays
    // set.
    if (screen_ && screenSurface == screen_.get()) screenSurface = nullptr;
}
