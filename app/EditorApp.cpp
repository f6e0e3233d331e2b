#include "app/EditorApp.h"

#include <SDL/SDL.h>
#ifndef _WIN32
#include <dlfcn.h>
#include <pthread.h>
#endif
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include "app/EditorFrame.h"
#include "editor/Editor.h"
#include "app/ScreenPanel.h"
#include "app/Settings.h"
#include "app/Translate.h"
#include "editor/Translate.h"
#include "rom/Utf8Names.h"
#include "widgets/Surface.h"

wxIMPLEMENT_APP_NO_MAIN(EditorApp);
wxIMPLEMENT_CLASS(EditorApp, wxApp);

namespace {

// How many characters of the box's font a line may hold for the box to fit on the screen, beside
// its icon and margins.
size_t ScreenLineChars() {
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const wxString sample = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int average = std::max(1, dc.GetTextExtent(sample).x / int(sample.length()));
    const int room = wxGetDisplaySize().x - 160;
    return size_t(std::clamp(room / average, 30, int(kBoxLineChars)));
}

// Also on standard error, where a terminal or a log keeps what the box said.
void ShowErrorBox(const char* caption, const char* text) {
    std::fprintf(stderr, "tamloedit: %s: %s\n", caption, text);
    // A file name in the text may hold any bytes: those that are no UTF-8 show as escapes. Long
    // lines are broken at blanks first, so only an unbreakable word is ever cut.
    wxMessageBox(wxString::FromUTF8(WrapLines(ReadableText(wxGetTranslation(wxString::FromUTF8(text)).utf8_string()), ScreenLineChars())), Tr(caption),
                 wxOK | wxICON_ERROR);
}

// SDL turns SIGINT and SIGTERM into quit events that this program never reads; with the previous
// handlers back, either signal ends the editor. Blocked meanwhile, so none is lost in between.
int StartSdlVideo() {
#ifdef _WIN32
    return SDL_Init(SDL_INIT_VIDEO);  // no signals to keep there
#else
    sigset_t quitSignals, oldMask;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &quitSignals, &oldMask);
    struct sigaction oldInt {}, oldTerm {};
    sigaction(SIGINT, nullptr, &oldInt);
    sigaction(SIGTERM, nullptr, &oldTerm);
    // The editor only draws into surfaces of its own, so SDL needs no display: its Wayland driver
    // crashed here when no X server ran. A driver the user names is still honoured; the default
    // is not left for the emulator Play starts.
    const bool chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!chosen) setenv("SDL_VIDEODRIVER", "dummy", 1);
    int result = SDL_Init(SDL_INIT_VIDEO);
    if (!chosen) unsetenv("SDL_VIDEODRIVER");
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    return result;
#endif
}

int StartFailed(const char* reason) {
    std::fprintf(stderr, "SDL Error: %s\n", reason);
    return -1;
}

const char kUsage[] =
    "usage: tamloedit [FILE]\n"
    "  Opens the level editor for the NES game Tamlo; with FILE, opens that cartridge (.nes) at once.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

// The options need no display, so they are handled before wxWidgets starts. 0: start the
// editor (with `file` when one was named); otherwise the process's exit status + 1.
int ReadCommandLine(int argc, char** argv, std::string& file) {
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            return 1;
        } else if (!optionsEnd && arg == "--version") {
            std::printf("tamloedit %s\n", TAMLO_VERSION);
            return 1;
        } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "tamloedit: unknown option %s\n%s", arg.c_str(), kUsage);
            return 3;
        } else if (!file.empty()) {
            std::fprintf(stderr, "tamloedit: only one file can be opened, got %s and %s\n%s", file.c_str(),
                         arg.c_str(), kUsage);
            return 3;
        } else {
            file = arg;
        }
    }
    return 0;
}

// Without a window manager GDK asks the X server, at the end of every painted frame, whether one
// that sends "frame drawn" notices has appeared: a round trip per paint. When the screen has no
// such manager now, frame sync has nothing to wait for and is turned off for the frame. GDK's
// X11 calls are looked up at run time: the build has no GTK headers, and other back ends lack them.
void SkipFrameSyncWithoutManager([[maybe_unused]] wxWindow* frame) {
#ifndef _WIN32
    if (wxGetDisplayInfo().type != wxDisplayX11) return;
    const auto getWindow = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    const auto getScreen = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gdk_window_get_screen"));
    const auto atom = reinterpret_cast<void* (*)(const char*)>(dlsym(RTLD_DEFAULT, "gdk_atom_intern_static_string"));
    const auto supports = reinterpret_cast<int (*)(void*, void*)>(dlsym(RTLD_DEFAULT, "gdk_x11_screen_supports_net_wm_hint"));
    const auto setSync = reinterpret_cast<void (*)(void*, int)>(dlsym(RTLD_DEFAULT, "gdk_x11_window_set_frame_sync_enabled"));
    if (!getWindow || !getScreen || !atom || !supports || !setSync) return;
    void* window = getWindow(frame->GetHandle());
    if (!window || supports(getScreen(window), atom("_NET_WM_FRAME_DRAWN"))) return;
    setSync(window, 0);
#endif
}

// The catalog's language: the one chosen in Preferences, else the first of LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG that is set, as gettext reads them ("" for C, POSIX or none of ours, which
// keeps the texts as written). LANGUAGE counts only under a locale other than C, as in gettext.
wxString ChosenLanguage(const wxString& kept) {
    if (!kept.empty()) return kept;
    wxString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value) {
            locale = value;
            break;
        }
    }
    const auto ours = [](wxString name) {
        name = name.BeforeFirst('_').BeforeFirst('.').BeforeFirst('@');
        return name == "pl" || name == "en" ? name : wxString();
    };
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.StartsWith("C.")) return wxString();
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        for (const wxString& name : wxSplit(list, ':')) {
            if (const wxString code = ours(name); !code.empty()) return code;
        }
    }
    return ours(locale);
}

// The window's catalogs, found beside the program (the build folder) or under ../share/locale.
// A language chosen in Preferences reaches GTK's own dialogs through LANGUAGE.
void StartTranslations() {
    const wxString kept = Settings::KeptLanguage();
#ifdef _WIN32
    if (!kept.empty()) _putenv_s("LANGUAGE", kept.utf8_str());
#else
    if (!kept.empty()) setenv("LANGUAGE", kept.utf8_str(), 1);
#endif
    const wxString language = ChosenLanguage(kept);
    if (language.empty()) return;
    const wxString dir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(dir + "/locale");
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(dir + "/../share/locale");
    auto* translations = new wxTranslations();  // wx owns it once set
    wxTranslations::Set(translations);
    translations->SetLanguage(language);
    // The source texts are in no one language: the catalog is loaded for English too.
    translations->AddCatalog("tamloedit", wxLANGUAGE_UNKNOWN);
    SetTranslator([](const char* text) { return wxGetTranslation(wxString::FromUTF8(text)).utf8_string(); });
}

}  // namespace

EditorApp::EditorApp() {
    // The editor draws nothing with OpenGL; without this GTK loads the GL driver at start-up,
    // which more than doubles the program's memory. A value the user set is kept.
#ifndef _WIN32
    setenv("GDK_GL", "disable", 0);
#endif
}

bool EditorApp::OnInit() {
    StartTranslations();
    wxImage::AddHandler(new wxPNGHandler);  // wx owns its image handlers; the icons are PNG
    // No window asks for update-UI events: the frame enables Undo and Redo itself when they change.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    frame = new EditorFrame();  // wx owns top-level windows and deletes them on close
    // The recent files and the zoom; the frame saves the settings again when it closes.
    frame->LoadSettings();
    // The picture at its size under the tool strip.
    frame->SetClientSize(frame->GetSizer()->GetMinSize().x, frame->GetSizer()->GetMinSize().y);
    // The theme's own values, kept: every repaint of the panel draws the frame too, and its DC
    // would otherwise look them up in the GTK theme each time.
    frame->SetOwnFont(frame->GetFont());
    frame->SetOwnForegroundColour(frame->GetForegroundColour());
    frame->SetOwnBackgroundColour(frame->GetBackgroundColour());
    frame->Centre(wxBOTH);
    frame->ApplyKeptSize();
    frame->Show(true);
    SkipFrameSyncWithoutManager(frame);
    SetTopWindow(frame);
    frame->panel->SetFocus();
    return true;
}

int EditorApp::OnRun() {
    if (StartSdlVideo() < 0) return StartFailed(SDL_GetError());

    // Everything is painted off screen, so no SDL video mode is ever set.
    SurfacePtr screen = CreateScreenSurface();
    if (!screen) return StartFailed(SDL_GetError());
    frame->panel->TakeScreenSurface(std::move(screen));

    // Starts the redraw cycle as soon as the main loop runs.
    wxIdleEvent idle;
    idle.SetEventObject(frame->panel);
    frame->panel->GetEventHandler()->AddPendingEvent(idle);

    session.emplace(ShowErrorBox, EditorSession::Screen::Borrowed);
    session->view().font.Init();
    frame->Attach(&*session);
    session->SetGrid(frame->settings().Grid());  // the tool is not kept: it starts as Select
    // As File > Open of that path, once the main loop shows the window.
    // Then the edits a killed editor left are offered back.
    CallAfter([this] {
        if (!startFile.empty()) frame->OpenPath(startFile);
        frame->OfferRecovery();
    });
    return wxApp::OnRun();
}

int EditorApp::OnExit() {
    // The frame is gone by now; its panel gave the screen back to the session when it went.
    session.reset();
    SDL_Quit();
    return wxApp::OnExit();
}

int main(int argc, char** argv) {
    const Utf8Arguments utf8(argc, argv);  // file names as UTF-8 on Windows too
    std::string file;
    if (int status = ReadCommandLine(argc, argv, file)) return status - 1;
    // wxWidgets sees no arguments: the file is ours, and no option of its own is offered.
    int wxArgc = 1;
    wxApp::SetInstance(new EditorApp());  // wx owns and deletes the application object
    wxGetApp().startFile = file;
    return wxEntry(wxArgc, argv);
}
