/* A small X11 client for the real-window check (tests/window/xvfb_check):
 * on the first window whose name starts with NAME, "find" prints its id,
 * "size" its width x height, "colours" the number of different pixel values
 * it shows, "key" sends it Escape, "enter" Return, and "close" asks it to
 * close as the window manager's close button does.
 *   xpoke find|size|colours|key|enter|close NAME */
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Searches depth first and tests a window before its children, so an outer window wins over an
   inner one with the same name. Returns 0 when nothing matches. */
static Window find(Display* d, Window w, const char* name)
{
    XTextProperty text;  /* any encoding: the names looked for are ASCII */
    if (XGetWMName(d, w, &text) && text.value) {
        /* Only the start has to match, so "Demo" finds "Demo 1.0". The length is checked first
           because a shorter title can't match. */
        int same = text.nitems >= strlen(name) && strncmp((const char*)text.value, name, strlen(name)) == 0;
        XFree(text.value);
        if (same)
            return w;
    }
    Window root, parent, *kids = NULL;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = find(d, kids[i], name);
    if (kids)
        XFree(kids);
    return found;
}

/* The values are compared, not subtracted, because a difference of unsigned longs need not fit in
   an int. */
static int compare(const void* a, const void* b)
{
    unsigned long x = *(const unsigned long*)a, y = *(const unsigned long*)b;
    return x < y ? -1 : x > y;
}

/* Returns -1 when the window or its image can't be read. */
static int colours(Display* d, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        return -1;
    XImage* image = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    size_t n = (size_t)a.width * (size_t)a.height;
    unsigned long* pixels = malloc(n * sizeof *pixels);
    if (!pixels)
        return -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            pixels[(size_t)y * (size_t)a.width + (size_t)x] = XGetPixel(image, x, y);
    /* Sorting puts equal pixels side by side, so the number of values is one plus the number of
       changes: 5, 3, 5 becomes 3, 5, 5, which counts 2. An empty image counts 0. */
    qsort(pixels, n, sizeof *pixels, compare);
    int count = n > 0;
    for (size_t i = 1; i < n; ++i)
        count += pixels[i] != pixels[i - 1];
    free(pixels);
    XDestroyImage(image);
    return count;
}

static void send_key(Display* d, Window w, int type, long mask, KeySym key)
{
    XKeyEvent k;
    memset(&k, 0, sizeof k);
    k.type = type;
    k.display = d;
    k.window = w;
    k.root = DefaultRootWindow(d);
    k.time = CurrentTime;
    k.same_screen = True;
    /* Keycodes differ between keyboard mappings, so the code is looked up on this display. */
    k.keycode = XKeysymToKeycode(d, key);
    XSendEvent(d, w, True, mask, (XEvent*)&k);
}

/* Exits with 1 when no window matches or its size can't be read, and with 2 for wrong usage or no
   display. An unknown command is noticed only after the window is found. */
int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d)
        return 2;
    Window w = find(d, DefaultRootWindow(d), argv[2]);
    if (!w)
        return 1;
    if (strcmp(argv[1], "find") == 0) {
        printf("0x%lx\n", (unsigned long)w);
    } else if (strcmp(argv[1], "size") == 0) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a))
            return 1;
        printf("%dx%d\n", a.width, a.height);
    } else if (strcmp(argv[1], "colours") == 0) {
        printf("%d\n", colours(d, w));
    } else if (strcmp(argv[1], "key") == 0 || strcmp(argv[1], "enter") == 0) {
        KeySym key = strcmp(argv[1], "key") == 0 ? XK_Escape : XK_Return;
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        /* The release follows the press so that the program doesn't see the key as held down. */
        send_key(d, w, KeyPress, KeyPressMask, key);
        send_key(d, w, KeyRelease, KeyReleaseMask, key);
    } else if (strcmp(argv[1], "close") == 0) {
        /* This only asks: the window's owner receives the message and decides whether to close.
           With an empty event mask, XSendEvent delivers it to the client that created the window. */
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
    } else {
        return 2;
    }
    XFlush(d);
    XCloseDisplay(d);
    return 0;
}
