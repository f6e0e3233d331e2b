// The panel's paint under an X server: the real handler (surface to image to bitmap to the
// window) against the floor of drawing an unchanged bitmap into a panel of the same size.
#include <benchmark/benchmark.h>

#include <wx/dcbuffer.h>
#include <wx/wx.h>

#include <cstdlib>

#include "app/SDLPanel.h"
#include "widgets/Surface.h"

namespace {

class BitmapPanel : public wxPanel {
public:
    BitmapPanel(wxWindow* parent, const wxBitmap& bitmap) : wxPanel(parent), bitmap_(bitmap) {
        SetMinSize(wxSize(kScreenWidth, kScreenHeight));
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { wxBufferedPaintDC dc(this, bitmap_); });
        Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    }

private:
    wxBitmap bitmap_;
};

wxWindow* editorPanel = nullptr;
wxWindow* floorPanel = nullptr;

// One full repaint, handled before Update returns.
void Repaint(benchmark::State& state, wxWindow* window) {
    for (auto _ : state) {
        window->Refresh(false);
        window->Update();
    }
}

void BM_Paint(benchmark::State& state) { Repaint(state, editorPanel); }
void BM_PaintFloor(benchmark::State& state) { Repaint(state, floorPanel); }

wxFrame* ShowFrame(const char* title) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, title);  // wx destroys top-level windows itself
    frame->SetClientSize(kScreenWidth, kScreenHeight);
    return frame;
}

}  // namespace

BENCHMARK(BM_PaintFloor)->Name("paint_floor")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint)->Name("paint")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) return 1;
    wxTheApp->CallOnInit();

    SurfacePtr screen = CreateScreenSurface();
    if (!screen) return 1;
    auto* pixels = static_cast<uint8_t*>(screen->pixels);
    for (int i = 0; i < screen->pitch * screen->h; ++i) pixels[i] = uint8_t(std::rand());
    const wxBitmap still(wxImage(screen->w, screen->h, pixels, true), 24);

    wxFrame* editorFrame = ShowFrame("paint");
    auto* panel = new SDLPanel(editorFrame);
    panel->TakeScreenSurface(std::move(screen));
    editorPanel = panel;
    wxFrame* floorFrame = ShowFrame("floor");
    floorPanel = new BitmapPanel(floorFrame, still);
    editorFrame->Show();
    floorFrame->Show();
    for (int i = 0; i < 50; ++i) wxTheApp->Yield(true);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    editorFrame->Destroy();
    floorFrame->Destroy();
    wxTheApp->Yield(true);
    wxEntryCleanup();
    return 0;
}
