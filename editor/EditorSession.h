// The one owner of the editor core's start-up and shut-down. Every front end (the window, the
// tools, the tests, the benchmarks, the fuzzer) makes one; the state holders stay the global
// instances they are, and this object only owns their lifetime.
#pragma once

#include "rom/Cartridge.h"
#include "widgets/Surface.h"

class EditorSession {
public:
    // Whether the session makes the screen surface itself (headless front ends) or the front
    // end has made it and keeps it (the window's panel).
    enum class Screen { Owned, Borrowed };

    // Puts every state holder to its start-up value, then does the start-up: banks, tables,
    // the two widgets and their names, the message box and screen clearing hooks.
    explicit EditorSession(MessageBoxHook messages, Screen screen = Screen::Owned);
    // Puts every state holder back to its start-up value.
    ~EditorSession();

    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // False when an owned screen surface could not be made.
    bool HasScreen() const { return screenSurface != nullptr; }

private:
    SurfacePtr screen_;
};

// Puts every global state holder back to its start-up value; leaves the screen surface, the
// font and the hooks alone, and the widgets are gone afterwards.
void ResetEditorState();
// ResetEditorState, then the start-up's banks, tables and widgets: a freshly started editor
// for a front end that draws several things independently in one session.
void RestartEditor();
