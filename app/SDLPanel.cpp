#include "app/SDLPanel.h"


#include "app/SDLFrame.h"
#include "editor/Editor.h"
#include "widgets/WidgetSet.h"

wxIMPLEMENT_CLASS(SDLPanel, wxPanel);

wxBEGIN_EVENT_TABLE(SDLPanel, wxPanel)
    EVT_LEFT_DOWN(SDLPanel::OnMouse)
    EVT_LEFT_UP(SDLPanel::OnMouse)
    EVT_MIDDLE_DOWN(SDLPanel::OnMouse)
    EVT_MIDDLE_UP(SDLPanel::OnMouse)
    EVT_RIGHT_DOWN(SDLPanel::OnMouse)
    EVT_RIGHT_UP(SDLPanel::OnMouse)
    EVT_MOTION(SDLPanel::OnMouse)
    EVT_LEFT_DCLICK(SDLPanel::OnMouse)
    EVT_MIDDLE_DCLICK(SDLPanel::OnMouse)
    EVT_RIGHT_DCLICK(SDLPanel::OnMouse)
    EVT_LEAVE_WINDOW(SDLPanel::OnMouse)
    EVT_ENTER_WINDOW(SDLPanel::OnMouse)
    EVT_MOUSEWHEEL(SDLPanel::OnWheel)
    EVT_KEY_DOWN(SDLPanel::OnKeyDown)
    EVT_PAINT(SDLPanel::OnPaint)
    EVT_ERASE_BACKGROUND(SDLPanel::OnEraseBackground)
    EVT_IDLE(SDLPanel::OnIdle)
wxEND_EVENT_TABLE()

namespace {

// Locks the surface when SDL requires it; false when that failed. Sets `locked` when unlocking is due.
bool LockIfNeeded(SDL_Surface* surface, bool& locked) {
    locked = false;
    if (!SDL_MUSTLOCK(surface)) return true;
    if (SDL_LockSurface(surface) < 0) return false;
    locked = true;
    return true;
}

// The paint handler reads the pixels as tightly packed RGB rows; no other layout is shown.
bool HasImageLayout(const SDL_Surface* surface) {
    return surface && surface->format->BytesPerPixel == 3 && surface->pitch == surface->w * 3;
}

}  // namespace

SDLPanel::SDLPanel(wxWindow* parent)
    : wxPanel(parent, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              "panel") {
    SetMinSize(wxSize(kScreenWidth, kScreenHeight));
    SetMaxSize(wxSize(kScreenWidth, kScreenHeight));
}

SDLPanel::~SDLPanel() {
    if (screenSurface == screen_.get()) screenSurface = nullptr;
    screen_.reset();
}

void SDLPanel::TakeScreenSurface(SurfacePtr surface) {
    screen_ = std::move(surface);
    screenSurface = screen_.get();
}

void SDLPanel::OnMouse(wxMouseEvent& event) {
    if (event.LeftDown()) {
        PointerPress(event.GetX(), event.GetY());
    } else if (event.LeftUp()) {
        PointerRelease(event.GetX(), event.GetY());
    } else {
        PointerMove(event.GetX(), event.GetY());
    }
}

void SDLPanel::OnKeyDown(wxKeyEvent& event) {
    int direction = 0;
    switch (event.GetKeyCode()) {
    case WXK_LEFT: direction = -1; break;
    case WXK_RIGHT: direction = 1; break;
    case WXK_HOME: JumpLevel(-50); return;
    case WXK_END: JumpLevel(50); return;
    case WXK_PAGEUP: JumpLevel(-10); return;
    case WXK_PAGEDOWN: JumpLevel(10); return;
    default:
        // Keys the picture does not use go on to the menus' shortcuts.
        event.Skip();
        return;
    }
    StepLevel(direction);
}

void SDLPanel::OnWheel(wxMouseEvent& event) {
    PointerMove(event.GetX(), event.GetY());
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    const int notches = event.GetWheelRotation() / delta;
    if (notches == 0) return;
    // A sideways wheel turned right moves the view right; Shift turns the wheel sideways.
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) {
        PointerWheel(event.GetX(), event.GetY(), -notches, true);
    } else {
        PointerWheel(event.GetX(), event.GetY(), notches, event.ShiftDown());
    }
}

void SDLPanel::OnPaint(wxPaintEvent&) {
    bool locked = false;
    if (!HasImageLayout(screenSurface) || !LockIfNeeded(screenSurface, locked)) {
        wxPaintDC dc(this);  // validates the area; nothing is painted
        return;
    }
    // The surface's bytes are laid out exactly as an image's RGB data: no copy here.
    wxBitmap bitmap;
    {
        wxImage image(screenSurface->w, screenSurface->h, static_cast<unsigned char*>(screenSurface->pixels), true);
        bitmap = wxBitmap(image, 24);
    }
    if (locked) SDL_UnlockSurface(screenSurface);
    // One copy of the whole bitmap, as a buffered DC would end with, without the buffered
    // DC's round trip through a memory DC (ten times slower on GTK 3).
    wxPaintDC dc(this);
    dc.DrawBitmap(bitmap, 0, 0, false);
}

void SDLPanel::OnEraseBackground(wxEraseEvent&) {}

void SDLPanel::OnIdle(wxIdleEvent& event) {
    bool locked = false;
    if (!screenSurface || !LockIfNeeded(screenSurface, locked)) return;
    SDL_Surface* surface = screenSurface;
    DrawFrame();
    wxMilliSleep(20);
    if (locked) SDL_UnlockSurface(surface);
    Refresh(false);
    // GTK 3 paints outside the event path that wakes wx's idle handling, so the paint alone
    // would not bring the next cycle: without this the picture freezes until the next input.
    event.RequestMore();
}
