#include "app/SDLApp.h"

#include <SDL/SDL.h>
#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/SDLFrame.h"
#include "app/SDLPanel.h"
#include "widgets/Surface.h"
#include "widgets/TextFont.h"

wxIMPLEMENT_APP(SDLApp);
wxIMPLEMENT_CLASS(SDLApp, wxApp);

namespace {

void ShowErrorBox(const char* caption, const char* text) {
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxICON_ERROR);
}

// SDL turns SIGINT and SIGTERM into quit events that this program never reads; with the previous
// handlers back, either signal ends the editor. Blocked meanwhile, so none is lost in between.
int StartSdlVideo() {
    sigset_t quitSignals, oldMask;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &quitSignals, &oldMask);
    struct sigaction oldInt {}, oldTerm {};
    sigaction(SIGINT, nullptr, &oldInt);
    sigaction(SIGTERM, nullptr, &oldTerm);
    int result = SDL_Init(SDL_INIT_VIDEO);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    return result;
}

int StartFailed(const char* reason) {
    std::fprintf(stderr, "SDL Error: %s\n", reason);
    return -1;
}

}  // namespace

SDLApp::SDLApp() {
    // The editor draws nothing with OpenGL; without this GTK loads the GL driver at start-up,
    // which more than doubles the program's memory. A value the user set is kept.
    setenv("GDK_GL", "disable", 0);
}

bool SDLApp::OnInit() {
    frame = new SDLFrame();  // wx owns top-level windows and deletes them on close
    frame->SetClientSize(kScreenWidth, kScreenHeight);
    frame->Centre(wxBOTH);
    frame->Show(true);
    SetTopWindow(frame);
    frame->panel->SetFocus();
    return true;
}

int SDLApp::OnRun() {
    if (StartSdlVideo() < 0) return StartFailed(SDL_GetError());

    // Everything is painted off screen, so no SDL video mode is ever set.
    SurfacePtr screen = CreateScreenSurface();
    if (!screen) return StartFailed(SDL_GetError());
    frame->panel->TakeScreenSurface(std::move(screen));

    // Starts the redraw cycle as soon as the main loop runs.
    wxIdleEvent idle;
    idle.SetEventObject(frame->panel);
    frame->panel->GetEventHandler()->AddPendingEvent(idle);

    InitText();
    session.emplace(ShowErrorBox, EditorSession::Screen::Borrowed);
    return wxApp::OnRun();
}

int SDLApp::OnExit() {
    session.reset();
    CloseFont();  // so that leak checkers see only real leaks
    SDL_Quit();
    return wxApp::OnExit();
}
