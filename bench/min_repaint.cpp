// The floor of the editor's idle cost: a minimal wxWidgets frame of the editor's size that, from a
// timer, changes a 16 x 16 square and repaints just that square with a plain paint DC, about as
// often as the editor repaints (every `period` ms; 20 by default, the redraw cycle's sleep). A
// second argument WIDTHxHEIGHT makes the frame that large, as a maximized editor is. Runs until
// ended; with TAMLO_REPORT_PAINTS set, SIGUSR1 writes "paints N" to standard error.
#include <wx/wx.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

std::atomic<unsigned long> paintCount{0};

void ReportPaints(int) {
    char text[40];
    const int length = std::snprintf(text, sizeof text, "paints %lu\n", paintCount.load());
    ssize_t ignored = write(STDERR_FILENO, text, size_t(length));
    (void)ignored;
}

class SquarePanel : public wxPanel {
public:
    explicit SquarePanel(wxWindow* parent) : wxPanel(parent) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            ++paintCount;
            wxPaintDC dc(this);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(lit_ ? *wxWHITE_BRUSH : *wxBLACK_BRUSH);
            dc.DrawRectangle(GetClientRect());
        });
    }
    void Step() {
        lit_ = !lit_;
        RefreshRect(wxRect(8, 8, 16, 16), false);
    }

private:
    bool lit_ = false;
};

class MinimalApp : public wxApp {
public:
    MinimalApp() { setenv("GDK_GL", "disable", 0); }
    bool OnInit() override {
        long period = 20;
        if (argc > 1) wxString(argv[1]).ToLong(&period);
        if (std::getenv("TAMLO_REPORT_PAINTS")) std::signal(SIGUSR1, ReportPaints);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "minimal repaint");  // wx deletes top-level windows
        auto* panel = new SquarePanel(frame);  // a wx child window
        long width = 0, height = 0;
        if (argc > 2 && std::sscanf(wxString(argv[2]).utf8_str(), "%ldx%ld", &width, &height) == 2 && width > 0 &&
            height > 0) {
            frame->SetSize(int(width), int(height));
        } else {
            frame->SetClientSize(640, 460);
        }
        frame->Show();
        timer_.Bind(wxEVT_TIMER, [panel](wxTimerEvent&) { panel->Step(); });
        timer_.Start(int(period));
        return true;
    }

private:
    wxTimer timer_;
};

}  // namespace

wxIMPLEMENT_APP(MinimalApp);
