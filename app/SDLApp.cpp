// STUB
#include <wx/wx.h>
class SDLApp : public wxApp { public: bool OnInit() override { return false; } };
wxIMPLEMENT_APP(SDLApp);
