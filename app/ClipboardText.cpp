#include "app/ClipboardText.h"

#if defined(__WXGTK__) && !defined(__WXMSW__)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
// An owner that has not answered by then is not going to: the window must not wait longer.
constexpr std::chrono::milliseconds kAnswerWait{2000};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// A connection of its own, so that the events waited for here never mix with GDK's. Made once.
Display* OwnConnection() {
    static std::unique_ptr<Display, DisplayCloser> display;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const wxDisplayInfo info = wxGetDisplayInfo();
        if (info.type == wxDisplayX11 && info.dpy) display.reset(XOpenDisplay(DisplayString(static_cast<Display*>(info.dpy))));
    }
    return display.get();
}

Window takenBy = None;  // the owner seen when this program last put text on the clipboard

// Whether `owner` is one of this program's own windows: GTK answers for those on the GUI thread,
// which waits here, so wx reads them instead.
bool OwnedHere(Window owner) {
    if (owner == takenBy) return true;
    using GetDefault = void* (*)();
    using Lookup = void* (*)(void*, unsigned long);
    static const auto getDefault = reinterpret_cast<GetDefault>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
    static const auto lookup = reinterpret_cast<Lookup>(dlsym(RTLD_DEFAULT, "gdk_x11_window_lookup_for_display"));
    if (!getDefault || !lookup) return true;  // cannot tell: wx's way is the safe one
    void* display = getDefault();
    return !display || lookup(display, owner) != nullptr;
}

// A window of the connection, destroyed with the scope: an owner still sending to it then stops.
class Requestor {
public:
    explicit Requestor(Display* display)
        : display_(display), window_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)) {
        XSelectInput(display_, window_, PropertyChangeMask);
    }
    ~Requestor() {
        XDestroyWindow(display_, window_);
        XSync(display_, True);  // and drops every event left for it
    }
    Requestor(const Requestor&) = delete;
    Requestor& operator=(const Requestor&) = delete;
    Window get() const { return window_; }

private:
    Display* display_;
    Window window_;
};

// The next event of `type` for `window` (for PropertyNotify, a new value of `property`); false
// when the deadline passes first.
bool WaitFor(Display* display, Window window, int type, Atom property, XEvent& event, Clock::time_point deadline) {
    for (;;) {
        while (XPending(display)) {
            XNextEvent(display, &event);
            if (event.type != type || event.xany.window != window) continue;
            if (type == PropertyNotify && (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue)) {
                continue;
            }
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, int(left.count()) + 1);
    }
}

// Reads and deletes the property, at most `most` bytes of it; false when nothing could be read.
bool TakeProperty(Display* display, Window window, Atom property, size_t most, Atom& type, std::string& bytes,
                  bool& more) {
    bytes.clear();
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const long longs = long(most / 4 + 1);
    if (XGetWindowProperty(display, window, property, 0, longs, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success) {
        return false;
    }
    const size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
    if (data && format == 8) bytes.assign(reinterpret_cast<const char*>(data), count);
    if (data && format == 32 && count > 0) bytes = std::to_string(static_cast<const long*>(static_cast<void*>(data))[0]);
    more = after > 0 || count * (unit ? unit : 1) > most;
    if (data) XFree(data);
    return true;
}

ClipboardRead TooLong(size_t limit, std::string& text) {
    text.resize(limit + 1, ' ');
    return ClipboardRead::TooLong;
}

}  // namespace

void NoteClipboardTaken() {
    Display* display = OwnConnection();
    if (display) takenBy = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
}

ClipboardRead ReadClipboardText(size_t limit, std::string& text) {
    text.clear();
    Display* display = OwnConnection();
    if (!display) return ClipboardRead::ByWx;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    const Atom property = XInternAtom(display, "TAMLOEDIT_PASTE", False);
    const Window owner = XGetSelectionOwner(display, clipboard);
    if (owner == None) return ClipboardRead::Text;
    if (OwnedHere(owner)) return ClipboardRead::ByWx;

    const Requestor requestor(display);
    const Window window = requestor.get();
    const Clock::time_point deadline = Clock::now() + kAnswerWait;
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    if (!WaitFor(display, window, SelectionNotify, None, event, deadline)) return ClipboardRead::NoAnswer;
    if (event.xselection.property == None) return ClipboardRead::Text;  // no text on offer

    Atom type = None;
    bool more = false;
    std::string piece;
    if (!TakeProperty(display, window, property, limit + 1, type, piece, more)) return ClipboardRead::Text;
    if (type != incr) {
        text = std::move(piece);
        return more || text.size() > limit ? TooLong(limit, text) : ClipboardRead::Text;
    }
    // A large text comes in pieces: its announced size is a lower bound, and each piece taken
    // (the property deleted) asks for the next, until an empty one. Stopping here stops the owner.
    if (piece.size() < 20 && std::strtoull(piece.c_str(), nullptr, 10) > limit) return TooLong(limit, text);
    for (;;) {
        if (!WaitFor(display, window, PropertyNotify, property, event, deadline + kAnswerWait)) {
            text.clear();
            return ClipboardRead::NoAnswer;
        }
        if (!TakeProperty(display, window, property, limit + 1 - text.size(), type, piece, more)) {
            return ClipboardRead::Text;
        }
        if (piece.empty()) return ClipboardRead::Text;
        text += piece;
        if (more || text.size() > limit) return TooLong(limit, text);
    }
}

#else

void NoteClipboardTaken() {}

ClipboardRead ReadClipboardText(size_t, std::string& text) {
    text.clear();
    return ClipboardRead::ByWx;
}

#endif
