// The smallest wxWidgets program that shows a frame, started as the editor starts: the floor of
// the editor's memory. Shows an empty frame of the editor's size and ends after `seconds` (2).
#include <wx/wx.h>

#include <cstdlib>

class MinimalApp : public wxApp {
public:
    MinimalApp() { setenv("GDK_GL", "disable", 0); }
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "minimal");  // wx deletes top-level windows
        frame->SetClientSize(640, 460);
        frame->Show();
        long seconds = 2;
        if (argc > 1) wxString(argv[1]).ToLong(&seconds);
        timer_.Bind(wxEVT_TIMER, [frame](wxTimerEvent&) { frame->Close(); });
        timer_.StartOnce(int(seconds * 1000));
        return true;
    }

private:
    wxTimer timer_;
};

wxIMPLEMENT_APP(MinimalApp);
