// The application object: start-up and shut-down order of the editor.
#pragma once

#include <wx/wx.h>

#include <optional>
#include <string>

#include "editor/EditorSession.h"

class EditorFrame;

class EditorApp : public wxApp {
public:
    EditorFrame* frame = nullptr;  // not owned: wx destroys top-level windows itself
    std::optional<EditorSession> session;
    std::string startFile;  // the file named on the command line, opened once the window runs

    EditorApp();

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

private:
    wxDECLARE_CLASS(EditorApp);
};

wxDECLARE_APP(EditorApp);
