// The panel's paint under an X server, against its floor: the real handler showing the screen
// surface after a redraw cycle's change (two cursor frames) against drawing an unchanged,
// already-made bitmap with a plain paint DC into a panel of the same size. CPU time of the process.
#include <wx/wx.h>

#include <cstdlib>
#include <string>

#include "app/ScreenPanel.h"
#include "bench/Alternate.h"
#include "editor/EditorSession.h"
#include "widgets/ScreenDamage.h"
#include "widgets/Surface.h"

namespace {

class BitmapPanel : public wxPanel {
public:
    BitmapPanel(wxWindow* parent, const wxBitmap& bitmap) : wxPanel(parent), bitmap_(bitmap) {
        SetMinSize(bitmap.GetSize());
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.DrawBitmap(bitmap_, 0, 0, false);
        });
        Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    }

private:
    wxBitmap bitmap_;
};

// One full repaint, handled before Update returns.
double Repaint(wxWindow* window) {
    return bench::Timed(CLOCK_PROCESS_CPUTIME_ID, [window] {
        window->Refresh(false);
        window->Update();
    });
}

// What one redraw cycle changes on the screen: the two cursors' dashes move by one pixel.
void StepCursors(ScreenWrites& writes, int phase) {
    SDL_Surface* screen = writes.surface;
    auto frame = [&](int x0, int y0) {
        for (int i = 0; i < 32; ++i) {
            const bool on = (i + phase) % 8 < 4;
            const uint8_t v = on ? 255 : 0;
            for (auto [x, y] : {std::pair{x0 + i, y0}, {x0 + i, y0 + 31}, {x0, y0 + i}, {x0 + 31, y0 + i}}) {
                auto* p = static_cast<uint8_t*>(screen->pixels) + y * screen->pitch + x * 3;
                p[0] = p[1] = v;
            }
        }
    };
    frame(16 + 64, 16 + 96);
    frame(16 + 102, 232 + 34);
    // Written past the surface helpers, so noted as Compose notes its writes.
    writes.Note(ClipRect{16 + 64, 16 + 96, 32, 32});
    writes.Note(ClipRect{16 + 102, 232 + 34, 32, 32});
}

wxFrame* ShowFrame(const char* title) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, title);  // wx destroys top-level windows itself
    frame->SetClientSize(kScreenWidth, kScreenHeight);
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("GDK_GL", "disable", 0);  // as the editor starts
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) return 1;
    wxTheApp->CallOnInit();

    SurfacePtr screen = CreateScreenSurface();
    if (!screen) return 1;
    auto* pixels = static_cast<uint8_t*>(screen->pixels);
    for (int i = 0; i < screen->pitch * screen->h; ++i) pixels[i] = uint8_t(std::rand());
    const wxBitmap still(wxImage(screen->w, screen->h, pixels, true), 24);

    // The session the panel shows, with no cartridge: its redraw cycles draw nothing.
    EditorSession session(MessageSink{}, EditorSession::Screen::Borrowed);
    ScreenWrites& shown = session.view().widgets.screen;
    wxFrame* editorFrame = ShowFrame("paint");
    auto* panel = new ScreenPanel(editorFrame);
    panel->TakeScreenSurface(std::move(screen));
    panel->Attach(&session);
    wxFrame* floorFrame = ShowFrame("floor");
    auto* floorPanel = new BitmapPanel(floorFrame, still);
    editorFrame->Show();
    floorFrame->Show();
    for (int i = 0; i < 50; ++i) wxTheApp->Yield(true);

    int phase = 0;
    const auto measure = [&](const char* name, const char* floorName, BitmapPanel* floor) {
        bench::Alternate(
            name, floorName, 1.3, [floor] { return Repaint(floor); },
            [panel, &shown, &phase] {
                StepCursors(shown, phase++);
                return bench::Timed(CLOCK_PROCESS_CPUTIME_ID, [panel] {
                    panel->ShowChanges(panel->SyncPicture());  // as the redraw cycle does
                    panel->Refresh(false);
                    panel->Update();
                });
            });
    };
    measure("paint: a redraw cycle's change shown in the whole panel", "plain paint DC drawing an unchanged bitmap",
            floorPanel);
    floorFrame->Destroy();

    // Zoomed: the picture and the floor's bitmap that many times as large.
    for (const int zoom : {2, 4}) {
        panel->SetZoom(zoom);
        editorFrame->SetClientSize(kScreenWidth * zoom, kScreenHeight * zoom);
        const wxImage big = still.ConvertToImage().Scale(kScreenWidth * zoom, kScreenHeight * zoom, wxIMAGE_QUALITY_NEAREST);
        wxFrame* zoomedFloor = ShowFrame("floor");
        zoomedFloor->SetClientSize(kScreenWidth * zoom, kScreenHeight * zoom);
        auto* zoomedPanel = new BitmapPanel(zoomedFloor, wxBitmap(big, 24));
        zoomedFloor->Show();
        for (int i = 0; i < 50; ++i) wxTheApp->Yield(true);
        const std::string name = "paint at " + std::to_string(zoom) + "x: a redraw cycle's change shown in the whole panel";
        const std::string floorName = "plain paint DC drawing an unchanged bitmap of that size";
        measure(name.c_str(), floorName.c_str(), zoomedPanel);
        zoomedFloor->Destroy();
    }

    editorFrame->Destroy();
    wxTheApp->Yield(true);
    wxEntryCleanup();
    return 0;
}
