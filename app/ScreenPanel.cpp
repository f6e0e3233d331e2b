#include "app/ScreenPanel.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <wx/utils.h>
#ifdef __WXGTK__
#include <cairo.h>
#else
#include <wx/rawbmp.h>
#endif

#include "app/EditorFrame.h"
#include "editor/EditorSession.h"
#include "editor/ToolRegistry.h"
#include "widgets/WidgetSet.h"

wxIMPLEMENT_CLASS(ScreenPanel, wxPanel);

wxBEGIN_EVENT_TABLE(ScreenPanel, wxPanel)
    EVT_LEFT_DOWN(ScreenPanel::OnMouse)
    EVT_LEFT_UP(ScreenPanel::OnMouse)
    EVT_MIDDLE_DOWN(ScreenPanel::OnMouse)
    EVT_MIDDLE_UP(ScreenPanel::OnMouse)
    EVT_RIGHT_DOWN(ScreenPanel::OnMouse)
    EVT_RIGHT_UP(ScreenPanel::OnMouse)
    EVT_MOTION(ScreenPanel::OnMouse)
    EVT_LEFT_DCLICK(ScreenPanel::OnMouse)
    EVT_MIDDLE_DCLICK(ScreenPanel::OnMouse)
    EVT_RIGHT_DCLICK(ScreenPanel::OnMouse)
    EVT_LEAVE_WINDOW(ScreenPanel::OnMouse)
    EVT_ENTER_WINDOW(ScreenPanel::OnMouse)
    EVT_MOUSEWHEEL(ScreenPanel::OnWheel)
    EVT_KEY_DOWN(ScreenPanel::OnKeyDown)
    EVT_PAINT(ScreenPanel::OnPaint)
    EVT_ERASE_BACKGROUND(ScreenPanel::OnEraseBackground)
    EVT_IDLE(ScreenPanel::OnIdle)
    EVT_SIZE(ScreenPanel::OnSize)
wxEND_EVENT_TABLE()

namespace {

std::atomic<unsigned long> paintCount{0};

#ifdef SIGUSR1
// With TAMLO_REPORT_PAINTS set, SIGUSR1 writes "paints N" to standard error: the idle benchmark's
// paint rate. Only async-signal-safe calls here.
void ReportPaints(int) {
    char text[32] = "paints ";
    char digits[21];
    int n = 0;
    unsigned long value = paintCount.load();
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    int length = 7;
    while (n) text[length++] = digits[--n];
    text[length++] = '\n';
    ssize_t ignored = write(STDERR_FILENO, text, size_t(length));
    (void)ignored;
}
#endif

// Locks the surface when SDL requires it; false when that failed. Sets `locked` when unlocking is due.
bool LockIfNeeded(SDL_Surface* surface, bool& locked) {
    locked = false;
    if (!SDL_MUSTLOCK(surface)) return true;
    if (SDL_LockSurface(surface) < 0) return false;
    locked = true;
    return true;
}

// The picture is taken from 3-byte pixels with bytes red, green, blue; no other layout is shown.
bool HasScreenLayout(const SDL_Surface* surface) {
    if (!surface || !surface->pixels || surface->format->BytesPerPixel != 3) return false;
    const SDL_PixelFormat* f = surface->format;
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    return f->Rmask == 0x0000FF && f->Gmask == 0x00FF00 && f->Bmask == 0xFF0000;
#else
    return f->Rmask == 0xFF0000 && f->Gmask == 0x00FF00 && f->Bmask == 0x0000FF;
#endif
}

#ifdef __WXMSW__
// Windows keeps the cursor keys for moving between controls unless a window asks for them.
constexpr long kOwnKeys = wxWANTS_CHARS;
#else
constexpr long kOwnKeys = 0;
#endif

}  // namespace

ScreenPanel::ScreenPanel(wxWindow* parent)
    : wxPanel(parent, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER | kOwnKeys,
              "panel") {
    SetMinSize(wxSize(kScreenWidth, kScreenHeight));
    // The paint covers the whole panel: no erase step, whose DC would query the GTK theme each time.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Each paint's DC asks for these; left unset, each ask is a walk through the GTK theme.
    SetBackgroundColour(*wxBLACK);
    SetForegroundColour(*wxWHITE);
    SetFont(*wxNORMAL_FONT);
#ifdef SIGUSR1
    if (std::getenv("TAMLO_REPORT_PAINTS")) std::signal(SIGUSR1, ReportPaints);
#endif
}

ScreenPanel::~ScreenPanel() {
    if (session_) session_->SetScreen(nullptr);
    screen_.reset();
}

void ScreenPanel::TakeScreenSurface(SurfacePtr surface) {
    screen_ = std::move(surface);
    if (session_) session_->SetScreen(screen_.get());
    FitScreen();
}

void ScreenPanel::Attach(EditorSession* session) {
    if (session_) session_->SetScreen(nullptr);
    session_ = session;
    if (session_) session_->SetScreen(screen_.get());
    FitScreen();
}

int ScreenPanel::Picture(int windowCoordinate) const {
    // Rounded down for positions left of or above the panel too.
    return windowCoordinate >= 0 ? windowCoordinate / zoom_ : -((zoom_ - 1 - windowCoordinate) / zoom_);
}

void ScreenPanel::SetZoom(int zoom) {
    zoom = std::clamp(zoom, 1, kMaxZoom);
    if (zoom == zoom_) return;
    zoom_ = zoom;
    SetMinSize(wxSize(kScreenWidth * zoom_, kScreenHeight * zoom_));
    FitScreen();
    // The next sync takes the whole screen in at the new size.
#ifdef __WXGTK__
    picture_.reset();
    shown_.reset();
    pending_.Clear();
#else
    picture_ = wxBitmap();
#endif
    Refresh(false);
}

void ScreenPanel::FitScreen() {
    // The screen is the panel's size in picture pixels; a panel not yet laid out has the start size.
    const wxSize client = GetClientSize();
    const int width = client.x > 0 ? std::max(1, client.x / zoom_) : kScreenWidth;
    const int height = client.y > 0 ? std::max(1, client.y / zoom_) : kScreenHeight;
    if (!screen_ || (screen_->w == width && screen_->h == height)) return;
    SurfacePtr screen = CreateScreenSurface(width, height);
    if (!screen) return;  // memory ran short: the old screen stays, at its size
    screen_ = std::move(screen);
    if (session_) session_->SetScreen(screen_.get());
    Refresh(false);
}

void ScreenPanel::OnSize(wxSizeEvent&) { FitScreen(); }

void ScreenPanel::OnMouse(wxMouseEvent& event) {
    if (!session_) return;
    const int x = Picture(event.GetX()), y = Picture(event.GetY());
    if (event.LeftDown()) {
        session_->PointerPress(x, y);
    } else if (event.RightDown()) {
        session_->PointerRightPress(x, y);
    } else if (event.LeftUp()) {
        session_->PointerRelease(x, y);
    } else {
        session_->PointerMove(x, y);
    }
}

void ScreenPanel::OnKeyDown(wxKeyEvent& event) {
    if (!session_) {
        event.Skip();
        return;
    }
    int direction = 0;
    switch (event.GetKeyCode()) {
    case WXK_LEFT: direction = -1; break;
    case WXK_RIGHT: direction = 1; break;
    case WXK_HOME: session_->JumpLevel(-50); return;
    case WXK_END: session_->JumpLevel(50); return;
    case WXK_PAGEUP: session_->JumpLevel(-10); return;
    case WXK_PAGEDOWN: session_->JumpLevel(10); return;
    case WXK_ESCAPE: session_->Escape(); return;
    // The grid's single key; with a modifier it is a shortcut of the menus.
    case 'G':
        if (event.GetModifiers() != wxMOD_NONE) break;
        session_->SetGrid(!session_->Grid());
        return;
    default:
        // The tools' single keys; with a modifier they are shortcuts of the menus.
        if (const ToolEntry* tool = ToolEntryForKey(event.GetKeyCode()); tool && event.GetModifiers() == wxMOD_NONE) {
            session_->SetTool(tool->tool);
            return;
        }
        // Keys the picture does not use go on to the menus' shortcuts.
        event.Skip();
        return;
    }
    if (direction == 0) {
        event.Skip();
        return;
    }
    session_->StepLevel(direction);
}

void ScreenPanel::OnWheel(wxMouseEvent& event) {
    if (!session_) return;
    const int x = Picture(event.GetX()), y = Picture(event.GetY());
    session_->PointerMove(x, y);
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    const int notches = event.GetWheelRotation() / delta;
    if (notches == 0) return;
    // Ctrl with the wheel zooms, as the View menu does.
    if (event.ControlDown() && event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL) {
        wxCommandEvent zoom(wxEVT_MENU, notches > 0 ? ID_ZOOM_IN : ID_ZOOM_OUT);
        GetParent()->GetEventHandler()->ProcessEvent(zoom);
        return;
    }
    // A sideways wheel turned right moves the view right; Shift turns the wheel sideways.
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) {
        session_->PointerWheel(x, y, -notches, true);
    } else {
        session_->PointerWheel(x, y, notches, event.ShiftDown());
    }
}

#ifdef __WXGTK__
std::vector<ClipRect> ScreenPanel::SyncPicture() {
    SDL_Surface* screen = session_ ? session_->ScreenSurface() : nullptr;
    bool locked = false;
    if (!HasScreenLayout(screen) || !LockIfNeeded(screen, locked)) return {};
    const int zoom = zoom_;
    if (picture_ && (cairo_image_surface_get_width(picture_.get()) != screen->w * PictureZoom() ||
                     cairo_image_surface_get_height(picture_.get()) != screen->h * PictureZoom())) {
        picture_.reset();
    }
    std::vector<ClipRect> areas = session_->view().widgets.screen.Take();
    const bool fresh = !picture_;
    if (!picture_) {
        serverScales_ = zoom > 1 && X11Drawing::ServerScales();
        picture_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, screen->w * PictureZoom(), screen->h * PictureZoom()));
        areas.assign(1, ClipRect{0, 0, screen->w, screen->h});
        pending_.Clear();
        shown_.reset();
        // Black, as the new picture is.
        seen_.assign(PictureZoom() > 1 ? size_t(screen->w) * size_t(screen->h) : 0, 0);
    }
    const int z = PictureZoom();
    if (cairo_surface_status(picture_.get()) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(picture_.get());
        unsigned char* data = cairo_image_surface_get_data(picture_.get());
        const int stride = cairo_image_surface_get_stride(picture_.get());
        // A written area often holds the same pixels as before (objects drawn again where they
        // were): only thin strips around the pixels that really changed are shown again.
        std::vector<ClipRect> changed;
        ChangedStrips strips;
        for (const ClipRect& area : areas) {
            const ClipRect a = ClipToSurface(area, screen->w, screen->h);
            for (int64_t y = a.y; y < a.y + a.height; ++y) {
                const auto* from = static_cast<const uint8_t*>(screen->pixels) + y * screen->pitch + a.x * 3;
                // Zoomed, the pixels shown are compared in a copy at 1x: reading the large picture
                // row by row would miss the cache on every row.
                uint32_t* seen = z == 1 ? reinterpret_cast<uint32_t*>(data + y * stride) + a.x
                                        : seen_.data() + y * screen->w + a.x;
                for (int64_t x = 0; x < a.width; ++x, from += 3) {
                    const uint32_t pixel = uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2];
                    if (seen[x] == pixel) continue;
                    seen[x] = pixel;
                    // Zoomed, the pixel is a z x z square of the picture.
                    for (int row = 0; z > 1 && row < z; ++row) {
                        uint32_t* block = reinterpret_cast<uint32_t*>(data + (y * z + row) * stride) + (a.x + x) * z;
                        std::fill_n(block, z, pixel);
                    }
                    strips.Add(a.x + x, y);
                }
            }
            strips.TakeInto(changed);
        }
        if (fresh) changed.assign(1, ClipRect{0, 0, screen->w, screen->h});
        olderPending_ = !pending_.Empty();
        for (const ClipRect& a : changed) {
            const ClipRect p{a.x * z, a.y * z, a.width * z, a.height * z};
            cairo_surface_mark_dirty_rectangle(picture_.get(), int(p.x), int(p.y), int(p.width), int(p.height));
            pending_.Add(p);
        }
        // The window's areas, at the zoom.
        for (ClipRect& a : changed) a = ClipRect{a.x * zoom, a.y * zoom, a.width * zoom, a.height * zoom};
        areas.swap(changed);
    } else {
        areas.clear();
    }
    if (locked) SDL_UnlockSurface(screen);
    return areas;
}

void ScreenPanel::ShowChanges(std::vector<ClipRect> changed) {
    changed.erase(std::remove_if(changed.begin(), changed.end(), [](const ClipRect& a) { return a.Empty(); }),
                  changed.end());
    if (changed.empty() || DrawChanges(changed)) return;
    // Only what changed is painted again, without erasing.
    for (const ClipRect& a : changed) RefreshRect(wxRect(int(a.x), int(a.y), int(a.width), int(a.height)), false);
}

void ScreenPanel::UpdateShown() {
    // Through cairo, the upload would take a shared memory segment as large as the panel.
    if (x11_.DrawOnSurface(shown_.get(), picture_.get(), pending_.Rects())) {
        pending_.Clear();
        return;
    }
    cairo_t* update = cairo_create(shown_.get());
    cairo_set_source_surface(update, picture_.get(), 0, 0);
    // At a scale of 2 (HiDPI) a smoothing filter would blend pixels beyond each changed area
    // into its edge, leaving a faint ghost of what was there: each pixel becomes an exact square.
    cairo_pattern_set_filter(cairo_get_source(update), CAIRO_FILTER_NEAREST);
    cairo_set_operator(update, CAIRO_OPERATOR_SOURCE);
    for (const ClipRect& a : pending_.Rects()) cairo_rectangle(update, double(a.x), double(a.y), double(a.width), double(a.height));
    cairo_fill(update);
    cairo_destroy(update);
    pending_.Clear();
}

bool ScreenPanel::DrawChanges(const std::vector<ClipRect>& changed) {
    // Whether the panel is on the screen at all is asked of GDK's window below.
    if (!picture_) return false;
    if (serverScales_) {
        // The changed 1x pixels go to the kept picture in the server, which scales them onto the
        // window. Areas that waited from before go first, merged as they are.
        if (!shown_) return false;
        if (olderPending_) UpdateShown();
        std::vector<ClipRect> areas;
        areas.reserve(changed.size());
        for (const ClipRect& a : changed) {
            areas.push_back(ClipRect{a.x / zoom_, a.y / zoom_, a.width / zoom_, a.height / zoom_});
        }
        if (!x11_.ScaleOnWindow(GTKGetDrawingWindow(), shown_.get(), pending_.Empty() ? nullptr : picture_.get(),
                                zoom_, areas)) {
            return false;
        }
        pending_.Clear();
    } else if (!x11_.DrawOnWindow(GTKGetDrawingWindow(), picture_.get(), changed)) {
        return false;
    }
    ++paintCount;
    return true;
}

void ScreenPanel::OnPaint(wxPaintEvent&) {
    ++paintCount;
    // The redraw cycle takes the screen's changes in; only the very first paint has to.
    const std::vector<ClipRect> changed = picture_ ? std::vector<ClipRect>{} : SyncPicture();
    // GTK's own context for this paint, already clipped to the update region: a wxPaintDC would
    // build a graphics context, font, pen and brush around it on every paint, all unused.
    cairo_t* cr = GTKPaintContext();
    if (cr && picture_ && cairo_surface_status(picture_.get()) == CAIRO_STATUS_SUCCESS) {
        if (!shown_) {
            shown_.reset(cairo_surface_create_similar(cairo_get_target(cr), CAIRO_CONTENT_COLOR,
                                                      cairo_image_surface_get_width(picture_.get()),
                                                      cairo_image_surface_get_height(picture_.get())));
            pending_.Clear();
            pending_.Add(ClipRect{0, 0, cairo_image_surface_get_width(picture_.get()),
                                  cairo_image_surface_get_height(picture_.get())});
        }
        UpdateShown();
        // The paint's own clip limits the copy to the area that needs it.
        cairo_save(cr);
        if (serverScales_) {
            // Scaled on the server; "nearest" keeps every pixel an exact square.
            cairo_scale(cr, zoom_, zoom_);
            cairo_set_source_surface(cr, shown_.get(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        } else {
            // Pixel for pixel (both at the window's scale): no filter, so cairo can copy on the server.
            cairo_set_source_surface(cr, shown_.get(), 0, 0);
        }
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    const wxRegion& painted = GetUpdateRegion();
    for (const ClipRect& a : changed) {
        if (a.Empty()) continue;
        const wxRect rect(int(a.x), int(a.y), int(a.width), int(a.height));
        if (painted.Contains(rect) != wxInRegion) RefreshRect(rect, false);
    }
}

#else

std::vector<ClipRect> ScreenPanel::SyncPicture() {
    SDL_Surface* screen = session_ ? session_->ScreenSurface() : nullptr;
    bool locked = false;
    if (!HasScreenLayout(screen) || !LockIfNeeded(screen, locked)) return {};
    const int z = zoom_;
    if (picture_.IsOk() && (picture_.GetWidth() != screen->w * z || picture_.GetHeight() != screen->h * z)) {
        picture_ = wxBitmap();
    }
    std::vector<ClipRect> areas = session_->view().widgets.screen.Take();
    const bool fresh = !picture_.IsOk();
    if (fresh) {
        picture_.Create(screen->w * z, screen->h * z, 24);
        areas.assign(1, ClipRect{0, 0, screen->w, screen->h});
        // Black, as the picture is made below.
        seen_.assign(size_t(screen->w) * size_t(screen->h), 0);
    }
    std::vector<ClipRect> changed;
    if (picture_.IsOk()) {
        // As on GTK: only thin strips around the pixels that really changed are shown again.
        ChangedStrips strips;
        for (const ClipRect& area : areas) {
            const ClipRect a = ClipToSurface(area, screen->w, screen->h);
            for (int64_t y = a.y; y < a.y + a.height; ++y) {
                const auto* from = static_cast<const uint8_t*>(screen->pixels) + y * screen->pitch + a.x * 3;
                uint32_t* seen = seen_.data() + y * screen->w + a.x;
                for (int64_t x = 0; x < a.width; ++x, from += 3) {
                    const uint32_t pixel = uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2];
                    if (seen[x] == pixel) continue;
                    seen[x] = pixel;
                    strips.Add(a.x + x, y);
                }
            }
            strips.TakeInto(changed);
        }
        if (fresh) changed.assign(1, ClipRect{0, 0, screen->w, screen->h});
        // Each changed area into the bitmap, every pixel a z x z square.
        for (const ClipRect& a : changed) {
            wxNativePixelData data(picture_, wxRect(int(a.x * z), int(a.y * z), int(a.width * z), int(a.height * z)));
            if (!data) continue;
            wxNativePixelData::Iterator row(data);
            for (int64_t y = 0; y < a.height * z; ++y) {
                wxNativePixelData::Iterator p = row;
                const uint32_t* from = seen_.data() + (a.y + y / z) * screen->w + a.x;
                for (int64_t x = 0; x < a.width * z; ++x, ++p) {
                    const uint32_t pixel = from[x / z];
                    p.Red() = uint8_t(pixel >> 16);
                    p.Green() = uint8_t(pixel >> 8);
                    p.Blue() = uint8_t(pixel);
                }
                row.OffsetY(data, 1);
            }
        }
        for (ClipRect& a : changed) a = ClipRect{a.x * z, a.y * z, a.width * z, a.height * z};
    }
    if (locked) SDL_UnlockSurface(screen);
    return changed;
}

void ScreenPanel::ShowChanges(std::vector<ClipRect> changed) {
    // Only what changed is painted again, without erasing.
    for (const ClipRect& a : changed) {
        if (!a.Empty()) RefreshRect(wxRect(int(a.x), int(a.y), int(a.width), int(a.height)), false);
    }
}

void ScreenPanel::OnPaint(wxPaintEvent&) {
    ++paintCount;
    // The redraw cycle takes the screen's changes in; only the very first paint has to.
    const std::vector<ClipRect> changed = picture_.IsOk() ? std::vector<ClipRect>{} : SyncPicture();
    wxPaintDC dc(this);
    if (picture_.IsOk()) {
        // The DC is clipped to the update region: only that part of the bitmap is copied.
        dc.DrawBitmap(picture_, 0, 0);
    } else {
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
    }
    const wxRegion& painted = GetUpdateRegion();
    for (const ClipRect& a : changed) {
        if (a.Empty()) continue;
        const wxRect rect(int(a.x), int(a.y), int(a.width), int(a.height));
        if (painted.Contains(rect) != wxInRegion) RefreshRect(rect, false);
    }
}

#endif

void ScreenPanel::OnEraseBackground(wxEraseEvent&) {}

void ScreenPanel::OnIdle(wxIdleEvent&) {
    bool locked = false;
    SDL_Surface* surface = session_ ? session_->ScreenSurface() : nullptr;
    if (!surface || !LockIfNeeded(surface, locked)) return;
    session_->DrawFrame();
    // Taken in while the cycle's pixels are still in the cache; shown after the sleep.
    std::vector<ClipRect> changed = SyncPicture();
    wxMilliSleep(20);
    if (locked) SDL_UnlockSurface(surface);
    ShowChanges(std::move(changed));
    // GTK 3 paints outside the event path that wakes wx's idle handling, so the paint alone
    // would not bring the next cycle. Not RequestMore: wx then asks GTK from inside this idle
    // call whether events wait, and in that nesting GLib kept the finished paint sources alive:
    // the main loop's list of sources, walked on every turn, grew all the time the editor ran.
    wxWakeUpIdle();
}
