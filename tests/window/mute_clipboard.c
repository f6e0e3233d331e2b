/* Owns the CLIPBOARD selection and never hands over its text, as a hung program would.
 *   mute_clipboard silent   answers no request at all
 *   mute_clipboard targets  answers TARGETS with UTF8_STRING among them, never sends the text
 * Prints "owner" once it holds the selection, then waits until it is ended. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 2 || (strcmp(argv[1], "silent") != 0 && strcmp(argv[1], "targets") != 0)) {
        fprintf(stderr, "usage: mute_clipboard silent|targets\n");
        return 2;
    }
    const int offersTargets = strcmp(argv[1], "targets") == 0;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "mute_clipboard: cannot open the display\n");
        return 1;
    }
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    /* A real timestamp: owners taken at CurrentTime are refused by some requestors. */
    XSelectInput(display, window, PropertyChangeMask);
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, (const unsigned char*)"mute", 4);
    XEvent event;
    do XNextEvent(display, &event);
    while (event.type != PropertyNotify);
    XSetSelectionOwner(display, clipboard, window, event.xproperty.time);
    if (XGetSelectionOwner(display, clipboard) != window) {
        fprintf(stderr, "mute_clipboard: could not take the clipboard\n");
        return 1;
    }
    printf("owner\n");
    fflush(stdout);
    for (;;) {
        XNextEvent(display, &event);
        if (event.type == SelectionClear) return 0;
        if (event.type != SelectionRequest || !offersTargets) continue;
        const XSelectionRequestEvent* request = &event.xselectionrequest;
        if (request->target != targets || request->property == None) continue;  /* the text: never */
        const Atom offered[2] = {targets, utf8};
        XChangeProperty(display, request->requestor, request->property, XA_ATOM, 32, PropModeReplace,
                        (const unsigned char*)offered, 2);
        XEvent reply;
        memset(&reply, 0, sizeof reply);
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request->requestor;
        reply.xselection.selection = request->selection;
        reply.xselection.target = request->target;
        reply.xselection.property = request->property;
        reply.xselection.time = request->time;
        XSendEvent(display, request->requestor, False, 0, &reply);
        XFlush(display);
    }
}
