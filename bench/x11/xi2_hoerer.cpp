// The floor of a keystroke's processor time: a bare client that hears every key of the desktop as raw device
// events and does nothing with them. Prints "bereit" once it listens; ends when the display goes away.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdio>

int main() {
    Display* anzeige = XOpenDisplay(nullptr);
    if (anzeige == nullptr) return 1;
    int opcode = 0, ereignis = 0, fehler = 0, haupt = 2, neben = 2;
    if (!XQueryExtension(anzeige, "XInputExtension", &opcode, &ereignis, &fehler) ||
        XIQueryVersion(anzeige, &haupt, &neben) != Success)
        return 1;
    unsigned char maske[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(maske, XI_RawKeyPress);
    XISetMask(maske, XI_RawKeyRelease);
    XIEventMask tasten{XIAllMasterDevices, sizeof maske, maske};
    XISelectEvents(anzeige, DefaultRootWindow(anzeige), &tasten, 1);
    XSync(anzeige, False);
    std::printf("bereit\n");
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(anzeige, &e);
        if (e.xcookie.type == GenericEvent && e.xcookie.extension == opcode && XGetEventData(anzeige, &e.xcookie))
            XFreeEventData(anzeige, &e.xcookie);
    }
}
